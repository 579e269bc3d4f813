#!/usr/bin/env python3
"""intvelko.exe on wine's console: started on a pseudo-terminal, the program gets a
console from wine, which draws it on the terminal. Through the console API the program
takes keys one at a time without echo (space stops a run, P pauses it), reads the
prompt's line with the console's own echo, colours the trace through the console's
attributes (wine's console writes virtual terminal sequences out as text, so the
program does not use them there; none with NO_COLOR), and ends on Ctrl-C. Wine's console stands in for a
console window here; a real one is not checked.

    consola_wine.py BUILD_WIN SOURCES"""

import os
import pty
import re
import select
import shutil
import signal
import sys
import tempfile
import time
import unittest

BUILD_WIN, FUENTES = sys.argv[1], sys.argv[2]
WINE_SH = os.path.join(FUENTES, "tests", "windows", "wine.sh")
PREFIJO = os.path.join(BUILD_WIN, "wine")
PLAZO = 60

LARGO = b"REPITE(0) { SALIDA(1,ON); ESPERA(1); }\n"


class ConsolaWine:
    """intvelko.exe on a pseudo-terminal; what the terminal received."""

    def __init__(self, carpeta, args, entorno):
        env = dict(os.environ, TERM="xterm", **entorno)
        self.pid, self.maestro = pty.fork()
        if self.pid == 0:
            os.chdir(carpeta)
            os.execve(WINE_SH, [WINE_SH, PREFIJO, os.path.join(BUILD_WIN, "intvelko.exe")] + args, env)
        self.crudo = b""

    def leer(self, segundos):
        fin = time.time() + segundos
        while time.time() < fin:
            r, _, _ = select.select([self.maestro], [], [], 0.05)
            if r:
                try:
                    d = os.read(self.maestro, 65536)
                except OSError:
                    return
                if not d:
                    return
                self.crudo += d

    def texto(self, desde=0):
        """What the screen shows, without any escape sequence; wine's console moves the
        cursor instead of writing spaces, so spaces are left out too."""
        t = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][0-9A-Za-z]|\x1b[=>]", b"", self.crudo[desde:])
        return t.replace(b" ", b"").replace(b"\r", b"").replace(b"\n", b"")

    def esperar(self, buscado, desde=0):
        fin = time.time() + PLAZO
        buscado = buscado.replace(b" ", b"")
        while time.time() < fin:
            if buscado in self.texto(desde):
                return True
            self.leer(0.1)
        raise AssertionError("never saw %r; the terminal shows %r" % (buscado, self.texto(desde)[-600:]))

    def escribir(self, b):
        os.write(self.maestro, b)

    def estado(self, plazo=PLAZO):
        fin = time.time() + plazo
        while time.time() < fin:
            self.leer(0.1)
            pid, e = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.pid = 0
                return os.waitstatus_to_exitcode(e)
        return None

    def cerrar(self):
        if self.pid:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.maestro)


class Consola(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="intvelko-consola-")
        with open(os.path.join(self.dir, "largo.vlk"), "wb") as f:
            f.write(LARGO)
        with open(os.path.join(self.dir, "corto.vlk"), "wb") as f:
            f.write(b"SALIDA(2,ON);\n")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_teclas_colores_y_linea(self):
        c = ConsolaWine(self.dir, ["-com1", "largo.vlk"], {"INTVELKO_COM1": "sim:cargada"})
        try:
            c.esperar(b"Linea 1: ESPERA(1);")
            # The trace's colours, as wine's console draws the console's attributes: line
            # number yellow (14, drawn 93), statement light blue (9, drawn 94).
            pantalla = re.sub(rb"\x1b\[\?25[hl]", b"", c.crudo)
            self.assertRegex(pantalla, rb"\x1b\[93mLinea 1:")
            self.assertRegex(pantalla, rb"\x1b\[94mSALIDA\(1,ON\);")
            # P pauses the run; a key goes on; the keys are not echoed.
            c.escribir(b"P")
            desde = len(c.crudo)
            c.leer(1.0)
            pausado = len(re.findall(rb"ESPERA\(1\)", c.crudo[desde:]))
            self.assertLessEqual(pausado, 1, "the run goes on while paused")
            c.escribir(b"x")
            desde = len(c.crudo)
            c.esperar(b"Linea 1: ESPERA(1);", desde)
            # Space stops it, and the prompt reads a line that the console echoes.
            c.escribir(b" ")
            c.esperar(b"Programa interrumpido por usuario", desde)
            c.esperar(b"Programa a ejecutar? (ENTER para finalizar):", desde)
            self.assertNotIn(b"x", c.texto(desde).replace(b"ejecutar", b""))
            desde = len(c.crudo)
            c.escribir(b"corto.vlk\r")
            c.esperar(b"corto.vlk", desde)
            c.esperar(b"Linea 1: SALIDA(2,ON);", desde)
            c.esperar(b"Programa a ejecutar?", desde)
            c.escribir(b"\r")
            c.esperar(b"Fin del programa", desde)
            self.assertEqual(c.estado(), 0)
        finally:
            c.cerrar()

    def test_sin_color_con_no_color(self):
        c = ConsolaWine(self.dir, ["-com1", "corto.vlk"], {"INTVELKO_COM1": "sim:cargada", "NO_COLOR": "1"})
        try:
            c.esperar(b"Programa a ejecutar?")
            c.escribir(b"\r")
            c.esperar(b"Fin del programa")
            self.assertEqual(c.estado(), 0)
            self.assertNotRegex(c.crudo, rb"\x1b\[9[0-7]m", "no colour with NO_COLOR")
        finally:
            c.cerrar()

    def test_control_c_termina(self):
        c = ConsolaWine(self.dir, ["-com1", "largo.vlk"], {"INTVELKO_COM1": "sim:cargada"})
        try:
            c.esperar(b"Linea 1: ESPERA(1);")
            c.escribir(b"\x03")
            self.assertIsNotNone(c.estado(30), "Ctrl-C ends the program")
            self.assertNotIn(b"Fin del programa", c.texto())
        finally:
            c.cerrar()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
