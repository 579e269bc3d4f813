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
import re
import shutil
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import terminal_pty  # noqa: E402

import placa_falsa_wine  # noqa: E402  (the fake board on a pseudo-terminal)

BUILD_WIN, FUENTES = sys.argv[1], sys.argv[2]
WINE_SH = os.path.join(FUENTES, "tests", "windows", "wine.sh")
PREFIJO = os.path.join(BUILD_WIN, "wine")
PLAZO = 60

LARGO = b"REPITE(0) { SALIDA(1,ON); ESPERA(1); }\n"


class ConsolaWine(terminal_pty.TerminalPty):
    """A Windows program of the build on wine's console, on a pseudo-terminal."""

    def __init__(self, carpeta, args, entorno, programa="intvelko.exe"):
        env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", **entorno)
        super().__init__([WINE_SH, PREFIJO, os.path.join(BUILD_WIN, programa)] + args, carpeta, env, PLAZO)

    def texto(self, desde=0):
        """What the screen shows, without any escape sequence; wine's console moves the
        cursor instead of writing spaces, so spaces are left out too."""
        t = terminal_pty.SECUENCIAS.sub(b"", self.crudo(desde))
        return t.replace(b" ", b"").replace(b"\r", b"").replace(b"\n", b"")

    def esperar(self, buscado, desde=0):
        buscado = buscado.replace(b" ", b"")
        return super().esperar(lambda _: buscado in self.texto(desde), desde, repr(buscado))

    def estado(self, plazo=PLAZO):
        return self.terminar(plazo)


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
            pantalla = re.sub(rb"\x1b\[\?25[hl]", b"", c.crudo())
            self.assertRegex(pantalla, rb"\x1b\[93mLinea 1:")
            self.assertRegex(pantalla, rb"\x1b\[94mSALIDA\(1,ON\);")
            # P pauses the run; a key goes on; the keys are not echoed.
            c.escribir(b"P")
            desde = c.largo()
            time.sleep(1.0)
            pausado = len(re.findall(rb"ESPERA\(1\)", c.crudo(desde)))
            self.assertLessEqual(pausado, 1, "the run goes on while paused")
            c.escribir(b"x")
            desde = c.largo()
            c.esperar(b"Linea 1: ESPERA(1);", desde)
            # Space stops it, and the prompt reads a line that the console echoes.
            c.escribir(b" ")
            c.esperar(b"Programa interrumpido por usuario", desde)
            c.esperar(b"Programa a ejecutar? (ENTER para finalizar):", desde)
            self.assertNotIn(b"x", c.texto(desde).replace(b"ejecutar", b""))
            desde = c.largo()
            c.escribir(b"corto.vlk\r")
            c.esperar(b"corto.vlk", desde)
            c.esperar(b"Linea 1: SALIDA(2,ON);", desde)
            c.esperar(b"Programa a ejecutar?", desde)
            c.escribir(b"\r")
            c.esperar(b"Fin del programa", desde)
            self.assertEqual(c.estado(), 0)
        finally:
            c.cerrar()

    def test_letras_acentuadas_y_barra_enteras(self):
        # Each character reaches the console whole: the banner's accents, the start-up's
        # bar of 16 shaded cells then 16 full ones; velkosim's messages and help too.
        c = ConsolaWine(self.dir, ["-com1", "corto.vlk"], {"INTVELKO_COM1": "sim", "NO_COLOR": "1"})
        try:
            c.esperar("INTVELKO Versión 1.0".encode())
            c.esperar("Intérprete para la tarjeta VELKO".encode())
            c.esperar(("\u2591" * 16).encode())
            c.esperar(("\u2588" * 16 + " OK!!").encode())
            c.esperar(b"Programa a ejecutar?")
            c.escribir(b"\r")
            c.esperar(b"Fin del programa")
            self.assertEqual(c.estado(), 0)
            self.assertNotIn("\ufffd".encode(), c.crudo())
        finally:
            c.cerrar()
        open(os.path.join(self.dir, "vacio.bin"), "wb").close()
        for args, texto in ((["--bin", "vacio.bin", "--at", "0"], "velkosim: el fichero vacio.bin está vacío"),
                            (["--help"], "la ejecución acaba tras STOP")):
            with self.subTest(args=args):
                c = ConsolaWine(self.dir, args, {}, programa="velkosim.exe")
                try:
                    c.esperar(texto.encode())
                    self.assertIsNotNone(c.estado())
                    self.assertNotIn("\ufffd".encode(), c.crudo())
                finally:
                    c.cerrar()

    def test_sin_color_con_no_color(self):
        c = ConsolaWine(self.dir, ["-com1", "corto.vlk"], {"INTVELKO_COM1": "sim:cargada", "NO_COLOR": "1"})
        try:
            c.esperar(b"Programa a ejecutar?")
            c.escribir(b"\r")
            c.esperar(b"Fin del programa")
            self.assertEqual(c.estado(), 0)
            self.assertNotRegex(c.crudo(), rb"\x1b\[9[0-7]m", "no colour with NO_COLOR")
        finally:
            c.cerrar()

    def test_control_c_devuelve_el_puerto(self):
        # Ctrl-C in a run on a COM port (the fake board's pseudo-terminal): before the
        # process ends, the port's settings are given back as they were found, as on
        # the normal way out.
        placa = placa_falsa_wine.PlacaFalsa()
        try:
            placa_falsa_wine.mapear(placa.ruta)
            antes = termios.tcgetattr(placa.esclavo)
            c = ConsolaWine(self.dir, ["-com1", "largo.vlk"], {"INTVELKO_COM1": "COM5"})
            try:
                c.esperar(b"Linea 1: ESPERA(1);")
                self.assertNotEqual(termios.tcgetattr(placa.esclavo)[4:6], antes[4:6],
                                    "the program sets the port's rate while it runs")
                c.escribir(b"\x03")
                self.assertIsNotNone(c.estado(30), "Ctrl-C ends the program")
                self.assertEqual(termios.tcgetattr(placa.esclavo)[4:6], antes[4:6])
                self.assertNotIn(b"Se ha perdido el puerto", c.texto())
            finally:
                c.cerrar()
        finally:
            placa.cerrar()
            dosdevices = os.path.join(PREFIJO, "dosdevices", placa_falsa_wine.PUERTO)
            if os.path.islink(dosdevices):
                os.unlink(dosdevices)

    def test_edicion_rapida_apagada_y_devuelta(self):
        # The keyboard's own case on a console: QuickEdit off while it is taken, the
        # console's mode as it was afterwards (it skips where there is no console).
        c = ConsolaWine(self.dir, ["--gtest_color=no", "--gtest_filter=ModoEntrada.ConsolaSinEdicionRapidaYDevuelta"], {},
                        programa="platform_tests.exe")
        try:
            self.assertEqual(c.estado(), 0, c.texto())
            self.assertIn(b"[PASSED]1test.", c.texto())
            self.assertNotIn(b"SKIPPED", c.texto())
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
