#!/usr/bin/env python3
"""The Windows serial layer (the comm API under wine) against a fake board: a COM port
of the wine prefix mapped to a pseudo-terminal whose other end plays the server
program (alive query 0x44 answered with 0x4A, memory reads 0x41 and writes 0x42 on a
memory of its own). intvelko.exe runs on it through pipes, as a user would.

    placa_falsa_wine.py BUILD_WIN SOURCES"""

import os
import pty
import select
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest

BUILD_WIN, FUENTES = sys.argv[1], sys.argv[2]
WINE_SH = os.path.join(FUENTES, "tests", "windows", "wine.sh")
PREFIJO = os.path.join(BUILD_WIN, "wine")
PUERTO = "com5"
PLAZO = 120


class PlacaFalsa:
    """The server's side of the protocol on a pseudo-terminal master."""

    def __init__(self, entradas=0xFF, callada=False):
        self.maestro, esclavo = pty.openpty()
        tty.setraw(esclavo)
        self.ruta = os.ttyname(esclavo)
        # The slave stays open here too, so that the master never reads a hang-up
        # between two programs' opens.
        self.esclavo = esclavo
        self.memoria = bytearray(0x10000)
        self.memoria[0x1003] = entradas  # port C: the inputs, active low
        self.callada = callada
        self.consultas = 0
        self.escrituras = []  # (address, bytes)
        self.lecturas = []    # (address, count)
        self.parar = False
        self.hilo = threading.Thread(target=self.servir, daemon=True)
        self.hilo.start()

    def leer(self, n):
        datos = b""
        while len(datos) < n and not self.parar:
            r, _, _ = select.select([self.maestro], [], [], 0.1)
            if r:
                try:
                    trozo = os.read(self.maestro, n - len(datos))
                except OSError:
                    return None
                if not trozo:
                    return None
                datos += trozo
        return datos if len(datos) == n else None

    def palabra(self):
        b = self.leer(2)
        return None if b is None else b[0] | (b[1] << 8)

    def servir(self):
        while not self.parar:
            c = self.leer(1)
            if c is None:
                return
            if c == b"\x44":
                self.consultas += 1
                if not self.callada:
                    os.write(self.maestro, b"\x4a")
            elif self.callada:
                continue
            elif c in (b"\x41", b"\x42"):
                dir, n = self.palabra(), self.palabra()
                if dir is None or n is None:
                    return
                if c == b"\x41":
                    self.lecturas.append((dir, n))
                    os.write(self.maestro, bytes(self.memoria[dir:dir + n]))
                else:
                    datos = self.leer(n)
                    if datos is None:
                        return
                    self.memoria[dir:dir + n] = datos
                    self.escrituras.append((dir, datos))

    def desconectar(self):
        """For the program the device disappears: both ends of the pair close."""
        self.parar = True
        self.hilo.join()
        os.close(self.maestro)
        os.close(self.esclavo)

    def cerrar(self):
        if not self.parar:
            self.desconectar()


def mapear(ruta):
    """COM5 of the prefix is the pseudo-terminal; nothing else is mapped."""
    subprocess.run([WINE_SH, PREFIJO, "cmd", "/c", "exit"], check=True, timeout=PLAZO,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    dosdevices = os.path.join(PREFIJO, "dosdevices")
    for f in os.listdir(dosdevices):
        if f.startswith("com"):
            os.unlink(os.path.join(dosdevices, f))
    os.symlink(ruta, os.path.join(dosdevices, PUERTO))


def intvelko(args, entrada, cwd, esperar=True, puerto="COM5"):
    env = dict(os.environ, INTVELKO_COM1=puerto)
    p = subprocess.Popen([WINE_SH, PREFIJO, os.path.join(BUILD_WIN, "intvelko.exe")] + args, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, cwd=cwd)
    if not esperar:
        return p
    out, err = p.communicate(entrada, timeout=PLAZO)
    return p.returncode, out, err


def leer_hasta(p, texto, plazo=60):
    visto = b""
    limite = time.time() + plazo
    while time.time() < limite and texto not in visto:
        r, _, _ = select.select([p.stdout], [], [], 0.2)
        if r:
            trozo = os.read(p.stdout.fileno(), 4096)
            if not trozo:
                break
            visto += trozo
    return visto


class PlacaFalsaEnCom5(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="intvelko-com5-")

    def tearDown(self):
        dosdevices = os.path.join(PREFIJO, "dosdevices", PUERTO)
        if os.path.islink(dosdevices):
            os.unlink(dosdevices)

    def programa(self, nombre, texto):
        with open(os.path.join(self.dir, nombre), "wb") as f:
            f.write(texto)

    def test_consulta_escritura_y_lectura(self):
        placa = PlacaFalsa(entradas=0xFE)  # input 1 pressed
        try:
            mapear(placa.ruta)
            self.programa("p.vlk", b"SALIDA(1,ON);\nSI ENTRADA(1,ON) SALIDA(2,ON);\nSI ENTRADA(2,ON) SALIDA(3,ON);\n")
            rc, out, err = intvelko(["-com1", "p.vlk"], b"\n", self.dir)
            self.assertEqual(rc, 0, err)
            self.assertIn(b"PUERTO: COM1\n\n\r", out)
            # The server answered at once: no reset, no download.
            self.assertNotIn(b"RESET DE LA TARJETA", out)
            self.assertIn(b"Linea 1: SALIDA(1,ON);\n\rLinea 2: SALIDA(2,ON);\n\r\n\rPrograma terminado", out)
            self.assertGreaterEqual(placa.consultas, 4, "the alive query before start-up and each statement")
            # Port C read twice for the two SI; output 1 then 2 written to port D.
            self.assertEqual([l for l in placa.lecturas if l[0] == 0x1003], [(0x1003, 1), (0x1003, 1)])
            puerto_d = [d[0] for a, d in placa.escrituras if a == 0x1008]
            self.assertEqual(puerto_d[-2:], [0x10, 0x18])
        finally:
            placa.cerrar()

    def test_placa_que_no_contesta(self):
        placa = PlacaFalsa(callada=True)
        try:
            mapear(placa.ruta)
            inicio = time.time()
            rc, out, err = intvelko(["-com1"], b"\n", self.dir)
            duracion = time.time() - inicio
            self.assertEqual(rc, 0, err)
            # The alive query goes out and times out (5 ticks, 275 ms at least), the
            # reset's BREAK never comes: no board.
            self.assertGreaterEqual(placa.consultas, 1)
            self.assertIn(b"Tarjeta VELKO no detectada en com1\n\r", out)
            self.assertNotIn(b"CARGANDO SOFTWARE", out)
            self.assertGreater(duracion, 0.275)
            self.assertLess(duracion, 60)
        finally:
            placa.cerrar()

    def test_puerto_que_no_existe(self):
        # Nothing is mapped to COM9 in the prefix: one line names it with the reason
        # (under wine the name opens a device that is no serial port), and no board.
        rc, out, err = intvelko(["-com1"], b"\n", self.dir, puerto="COM9")
        self.assertEqual(rc, 0, err)
        self.assertRegex(out, rb"\n\nNo se puede abrir COM9: (no existe ese puerto|no es un puerto serie)\n\r"
                              rb"PUERTO: COM1\n\n\rTarjeta VELKO no detectada en com1\n\r")
        self.assertEqual(out.count(b"No se puede abrir"), 1)

    def test_puerto_en_uso(self):
        placa = PlacaFalsa()
        try:
            mapear(placa.ruta)
            primero = intvelko(["-com1"], None, self.dir, esperar=False)
            try:
                leer_hasta(primero, b"Programa a ejecutar?")
                rc, out, err = intvelko(["-com1"], b"\n", self.dir)
                self.assertEqual(rc, 0, err)
                self.assertIn(b"No se puede abrir COM5: el puerto est\xc3\xa1 en uso por otro programa\n\r", out)
                self.assertIn(b"Tarjeta VELKO no detectada en com1", out)
            finally:
                primero.communicate(b"\n", timeout=PLAZO)
        finally:
            placa.cerrar()

    def test_dispositivo_que_desaparece(self):
        placa = PlacaFalsa()
        try:
            mapear(placa.ruta)
            self.programa("largo.vlk", b"REPITE(0) { SALIDA(1,ON); ESPERA(1); }\n")
            p = intvelko(["-com1", "largo.vlk"], None, self.dir, esperar=False)
            try:
                visto = leer_hasta(p, b"Linea 1: ESPERA(1);")
                self.assertIn(b"Linea 1: ESPERA(1);", visto)
                placa.desconectar()
                visto += leer_hasta(p, b"Programa a ejecutar?")
                # One line names the lost port; the run ends as with a lost board.
                self.assertIn(b"Se ha perdido el puerto COM5: ", visto)
                self.assertEqual(visto.count(b"Se ha perdido el puerto"), 1)
                self.assertIn(b"RESET de la placa VELKO", visto)
                out, err = p.communicate(b"\n", timeout=PLAZO)
                self.assertEqual(p.returncode, 0, err)
                self.assertTrue(out.endswith(b"Fin del programa\n\n\r"), out[-100:])
            finally:
                if p.poll() is None:
                    p.kill()
                    p.wait()
        finally:
            placa.cerrar()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
