#!/usr/bin/env python3
"""The Windows zip as a user meets it: unpacked anywhere, it holds the three programs
(importing only Windows' own DLLs), the examples, the manual pages, the README and the
licence, and a sample runs from its examples folder under wine.

    paquete_wine.py ZIP SOURCES PREFIX"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

ZIP, FUENTES, PREFIJO = sys.argv[1], sys.argv[2], sys.argv[3]
WINE_SH = os.path.join(FUENTES, "tests", "windows", "wine.sh")
DLL_DEL_SISTEMA = {"kernel32.dll", "msvcrt.dll", "ws2_32.dll", "winmm.dll", "bcrypt.dll", "user32.dll",
                   "advapi32.dll"}


class Paquete(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="intvelko-zip-")
        with zipfile.ZipFile(ZIP) as z:
            z.extractall(cls.dir)
        cls.raiz = os.path.join(cls.dir, os.path.basename(ZIP)[:-len(".zip")])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_contenido(self):
        self.assertRegex(os.path.basename(ZIP), r"^intvelko-1\.\d+-win64\.zip$")
        esperados = ["intvelko.exe", "velkocarga.exe", "velkosim.exe", "README.txt", "examples/luces.vlk",
                     "examples/luces_toc2.s19", "examples/motor_entrada.s19", "examples/sigue.s19",
                     "manual/intvelko.1.html", "manual/velkocarga.1.html", "manual/velkosim.1.html"]
        if os.path.exists(os.path.join(FUENTES, "LICENSE")):
            esperados.append("LICENSE.txt")
        for f in esperados:
            with self.subTest(f):
                self.assertTrue(os.path.isfile(os.path.join(self.raiz, f)), f)
        for pagina in os.listdir(os.path.join(self.raiz, "manual")):
            with open(os.path.join(self.raiz, "manual", pagina), encoding="utf-8") as f:
                self.assertIn("<html", f.read())

    def test_solo_dll_del_sistema(self):
        for programa in ("intvelko.exe", "velkocarga.exe", "velkosim.exe"):
            with self.subTest(programa):
                r = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", os.path.join(self.raiz, programa)],
                                   capture_output=True, text=True, check=True)
                dll = {l.split()[-1].lower() for l in r.stdout.splitlines() if "DLL Name" in l}
                self.assertTrue(dll, r.stdout[:300])
                self.assertLessEqual(dll, DLL_DEL_SISTEMA)

    def test_un_ejemplo_corre_desde_la_carpeta(self):
        ejemplos = os.path.join(self.raiz, "examples")
        r = subprocess.run([WINE_SH, PREFIJO, os.path.join(self.raiz, "intvelko.exe"), "-com1", "luces.vlk"],
                           input=b"\n", capture_output=True, cwd=ejemplos, timeout=120,
                           env=dict(os.environ, INTVELKO_COM1="sim"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"Linea 15: ESPERA(5);\n\r\n\rPrograma terminado", r.stdout)

    def test_un_s19_se_carga_desde_la_carpeta(self):
        # As the README says: velkocarga.exe loads an assembled sample from the
        # examples folder. luces_toc2 runs in RAM for a second; motor_entrada goes into
        # the EEPROM, checked, with input 1 pressed.
        ejemplos = os.path.join(self.raiz, "examples")
        with open(os.path.join(self.raiz, "README.txt"), encoding="utf-8") as f:
            self.assertIn("..\\velkocarga -com1 luces_toc2.s19", f.read())
        for s19, com1 in (("luces_toc2.s19", "sim"), ("motor_entrada.s19", "sim:entradas=FE")):
            with self.subTest(s19):
                r = subprocess.run([WINE_SH, PREFIJO, os.path.join(self.raiz, "velkocarga.exe"), "--segundos", "1",
                                    "-com1", s19], capture_output=True, cwd=ejemplos, timeout=120,
                                   env=dict(os.environ, INTVELKO_COM1=com1))
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertIn("\u2588".encode() * 16, r.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
