#!/usr/bin/env python3
"""The Windows programs end to end under wine, on the simulated board, through pipes:
what a user of intvelko.exe, velkocarga.exe and the board panel sees.

    sesiones_wine.py BUILD_WIN SOURCES [BUILD_LINUX]

With the Linux build given, each intvelko session is also run by the Linux program, and
the two outputs must be the same bytes."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

BUILD_WIN, FUENTES = sys.argv[1], sys.argv[2]
BUILD_LINUX = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else None
WINE_SH = os.path.join(FUENTES, "tests", "windows", "wine.sh")
PREFIJO = os.path.join(BUILD_WIN, "wine")
PLAZO = 120  # seconds a session may take at most

BANNER = ("\r\n\nINTVELKO Versión 1.0 (c) 2026 los autores de intvelko, software libre\n\r"
          "Intérprete para la tarjeta VELKO\r\n\n").encode()
ARRANQUE = ("PUERTO: COM1\n\n\rRESET DE LA TARJETA VELKO\n\rCARGANDO SOFTWARE\n\r\n\r"
            "0%     50%   100%\n\r" + "\u2591" * 16 + "\b" * 16 + "\u2588" * 16 + " OK!!\n\n\r").encode()
PROMPT = b"Programa a ejecutar? (ENTER para finalizar): "
FIN = b"\n\rFin del programa\n\n\r"

# Every statement kind, with the trace line each prints.
PROGRAMA = b"""NOTA cada clase de sentencia
SALIDA(1,ON);
MOTOR(2,DERECHA);
SI ENTRADA(1,ON) SALIDA(3,ON);
SI ENTRADA(2,ON) SALIDA(4,ON);
REPITE(2) {
  ESPERA(1);
  SALIDA(2,ON);
}
MOTOR(2,OFF);
"""
TRAZA_PROGRAMA = (b"Linea 2: SALIDA(1,ON);\n\r"
                  b"Linea 3: MOTOR(2,DERECHA)\n\r"
                  b"Linea 4: SALIDA(3,ON);\n\r"
                  b"Linea 7: ESPERA(1);\n\r"
                  b"Linea 8: SALIDA(2,ON);\n\r"
                  b"Linea 7: ESPERA(1);\n\r"
                  b"Linea 8: SALIDA(2,ON);\n\r"
                  b"Linea 10: MOTOR(2,OFF)\n\r")


def wine(programa, args, entrada=b"", entorno=None, cwd=None, plazo=PLAZO):
    env = dict(os.environ)
    env.update(entorno or {})
    return subprocess.run([WINE_SH, PREFIJO, os.path.join(BUILD_WIN, programa)] + args, input=entrada,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, cwd=cwd, timeout=plazo)


def wine_sh(args, entorno=None, cwd=None):
    """A command of the wine prefix itself (cmd, say)."""
    env = dict(os.environ)
    env.update(entorno or {})
    return subprocess.run([WINE_SH, PREFIJO] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                          cwd=cwd, timeout=PLAZO)


def windows(ruta):
    """A path of this machine as the wine prefix names it."""
    return "Z:" + ruta.replace("/", "\\")


def linux(programa, args, entrada=b"", entorno=None, cwd=None):
    env = dict(os.environ)
    env.update(entorno or {})
    return subprocess.run([os.path.join(BUILD_LINUX, programa)] + args, input=entrada, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, cwd=cwd, timeout=PLAZO)


def sin_color(b):
    return re.sub(rb"\x1b\[[0-9;]*m", b"", b)


def escrituras(ruta_traza):
    """The (address, value) of every write into the register block, in order."""
    v = []
    with open(ruta_traza, encoding="utf-8") as f:
        for linea in f:
            e = json.loads(linea)
            if e.get("ev") == "write":
                v.append((e["addr"], e["val"]))
    return v


class Sesiones(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="intvelko-wine-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def escribir(self, nombre, contenido):
        with open(os.path.join(self.dir, nombre), "wb") as f:
            f.write(contenido)

    def igual_que_en_linux(self, salida, programa, args, entrada, entorno):
        if not BUILD_LINUX:
            return
        l = linux(programa, args, entrada, entorno, self.dir)
        self.assertEqual(salida, l.stdout, "the Windows program's output differs from the Linux program's")

    def test_banner_arranque_y_cada_sentencia(self):
        self.escribir("todas.vlk", PROGRAMA)
        traza = os.path.join(self.dir, "t.jsonl")
        entorno = {"INTVELKO_COM1": "sim:entradas=FE,traza=" + traza}
        r = wine("intvelko.exe", ["-com1", "todas.vlk"], b"\n", entorno, self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        out = r.stdout
        # Through a pipe: no colour, and the texts byte for byte, "\n\r" as it is.
        self.assertNotIn(b"\x1b", out)
        self.assertTrue(out.startswith(BANNER), out[:200])
        self.assertIn(ARRANQUE, out)
        self.assertIn(b"EJECUTANDO PROGRAMA........\n\n\r" + TRAZA_PROGRAMA + b"\n\rPrograma terminado\n\n\r", out)
        self.assertTrue(out.endswith(PROMPT + FIN), out[-200:])
        # The board saw each statement's write, after the run's initialisation: output 1
        # (port D bit 4), motor 2 on port B, output 3 (bit 2) since input 1 is on, not
        # output 4 since input 2 is off, output 2 (bit 3) twice, motor 2 off.
        puertos = [(a, v) for a, v in escrituras(traza) if a in (0x1004, 0x1008)]
        self.assertEqual(puertos[-6:], [(0x1008, 0x10), (0x1004, 0x0C), (0x1008, 0x14), (0x1008, 0x1C),
                                        (0x1008, 0x1C), (0x1004, 0x08)])
        self.igual_que_en_linux(out, "intvelko", ["-com1", "todas.vlk"], b"\n", entorno)

    def test_error_de_programa_y_fichero_que_falta(self):
        self.escribir("mal.vlk", b"SALIDA(1,ON);\nSALIDA(9,ON);\n")
        entorno = {"INTVELKO_COM1": "sim:cargada"}
        r = wine("intvelko.exe", ["-com1", "mal.vlk"], b"nada.vlk\n\n", entorno, self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        out = sin_color(r.stdout)
        self.assertIn(b"\n\rError en linea 2!! Sentencia SALIDA: Numero de salida incorrecta\n\r", out)
        self.assertNotIn(b"Linea 1: SALIDA", out, "a program with an error does not run")
        self.assertIn(b"LEYENDO PROGRAMA: nada.vlk\n\rError!: No se puede cargar el programa\n\r", out)
        self.assertTrue(out.endswith(PROMPT + FIN), out[-200:])
        self.igual_que_en_linux(r.stdout, "intvelko", ["-com1", "mal.vlk"], b"nada.vlk\n\n", entorno)

    def test_puerto_como_lo_deja_cmd(self):
        # `set INTVELKO_COM1=sim ` and `set INTVELKO_COM1="sim"`: the simulated board.
        self.escribir("p.vlk", b"SALIDA(1,ON);\n")
        for valor in ("sim:cargada ", '"sim:cargada"', ' "sim:cargada" '):
            with self.subTest(valor=valor):
                r = wine("intvelko.exe", ["-com1", "p.vlk"], b"\n", {"INTVELKO_COM1": valor}, self.dir)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertNotIn(b"No se puede abrir", r.stdout)
                self.assertIn(b"Linea 1: SALIDA(1,ON);\n\r\n\rPrograma terminado", r.stdout)

    def test_nombres_con_acentos(self):
        # The names are UTF-8, on the command line and at the prompt, as on Linux.
        self.escribir("ñandú.vlk", b"SALIDA(1,ON);\n")
        self.escribir("canción.vlk", b"SALIDA(2,ON);\n")
        entorno = {"INTVELKO_COM1": "sim:cargada"}
        args = ["-com1", "ñandú.vlk"]
        entrada = "canción.vlk\n\n".encode()
        r = wine("intvelko.exe", args, entrada, entorno, self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("LEYENDO PROGRAMA: ñandú.vlk\n\r".encode(), r.stdout)
        self.assertIn(b"Linea 1: SALIDA(1,ON);", r.stdout)
        self.assertIn("LEYENDO PROGRAMA: canción.vlk\n\r".encode(), r.stdout)
        self.assertIn(b"Linea 1: SALIDA(2,ON);", r.stdout)
        self.assertNotIn(b"No se puede cargar", r.stdout)
        self.igual_que_en_linux(r.stdout, "intvelko", args, entrada, entorno)

    def ensamblar_luces(self):
        """The example luces_toc2.s assembled into luces_toc2.s19 in the test's folder."""
        ejemplos = os.path.join(FUENTES, "examples")
        for f in ("luces_toc2.s", "ram.ld"):
            shutil.copy(os.path.join(ejemplos, f), self.dir)
        for orden in (["m68hc11-as", "-o", "luces_toc2.o", "luces_toc2.s"],
                      ["m68hc11-ld", "-T", "ram.ld", "-o", "luces_toc2.elf", "luces_toc2.o"],
                      ["m68hc11-objcopy", "-O", "srec", "luces_toc2.elf", "luces_toc2.s19"]):
            subprocess.run(orden, cwd=self.dir, check=True)

    def test_temporal_bajo_una_carpeta_con_acento(self):
        # A user profile such as C:\\Users\\Información: the loaders' copy of the S19
        # file goes to TEMP and is gone when they end. Wine sets TEMP itself, so cmd
        # sets it for the program.
        self.ensamblar_luces()
        temporal = os.path.join(self.dir, "Información")
        os.mkdir(temporal)

        def con_temporal(programa, args, entorno=None):
            orden = "set TEMP=%s&& set TMP=%s&& %s %s" % (windows(temporal), windows(temporal),
                                                          windows(os.path.join(BUILD_WIN, programa)), " ".join(args))
            return wine_sh(["cmd", "/c", orden], entorno, self.dir)

        r = con_temporal("velkosim.exe", ["--s19", "luces_toc2.s19", "--steps", "100"])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(os.listdir(temporal), [], "velkosim left its copy")
        r = con_temporal("velkocarga.exe", ["--segundos", "1", "-com1", "luces_toc2.s19"], {"INTVELKO_COM1": "sim"})
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("\u2588".encode() * 16, r.stdout)
        self.assertEqual(os.listdir(temporal), [], "velkocarga left its copy")

    def test_velkocarga_carga_un_programa_en_la_ram(self):
        self.ensamblar_luces()
        traza = os.path.join(self.dir, "t.jsonl")
        r = wine("velkocarga.exe", ["--segundos", "2", "-com1", "luces_toc2.s19"], b"",
                 {"INTVELKO_COM1": "sim:traza=" + traza}, self.dir)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("\u2588".encode() * 16, r.stdout)
        # The light moves along port A's outputs... as the program's own writes show.
        luces = [v for a, v in escrituras(traza) if a == 0x1008]
        self.assertGreaterEqual(len(set(luces)), 3, luces)

    def test_coche_de_choques_en_su_sala(self):
        # The shipped bumper car in its room, for 8 s of the world (Box2D built for
        # Windows): the robot drives and a bumper comes on against something. A
        # scenario switches the board off, which ends the run.
        ejemplos = os.path.join(FUENTES, "examples")
        for f in ("choques.vlk", "sala.mundo"):
            shutil.copy(os.path.join(ejemplos, f), self.dir)
        self.escribir("fin.guion", b"8000 apagar\n")
        traza = os.path.join(self.dir, "t.jsonl")
        entorno = {"INTVELKO_COM1": "sim:mundo=sala.mundo,guion=fin.guion,traza=" + traza}
        r = wine("intvelko.exe", ["-com1", "choques.vlk"], b"\n", entorno, self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"RESET de la placa VELKO", r.stdout)
        poses = []
        entradas = []
        with open(traza, encoding="utf-8") as f:
            for linea in f:
                e = json.loads(linea)
                if e.get("ev") == "robot":
                    poses.append((e["x"], e["y"]))
                elif e.get("ev") == "entradas":
                    entradas.append(e["val"])
        self.assertGreater(len(poses), 10, "the robot's pose while it moves")
        recorrido = max(abs(x - poses[0][0]) + abs(y - poses[0][1]) for x, y in poses)
        self.assertGreater(recorrido, 20, "it drives (cm)")
        self.assertTrue(any(v & 0x03 != 0x03 for v in entradas), "a bumper came on: %r" % entradas[:20])

    def test_cada_velocidad_da_la_misma_traza(self):
        # The board's time: the line follower on its track until segundos= ends it, at
        # 1, 0.25, 4 and max. The same trace and output at every pace (and the same as
        # the Linux program's), the wall time after the pace, the end at its second.
        ejemplos = os.path.join(FUENTES, "examples")
        for f in ("sigue.vlk", "pista.mundo"):
            shutil.copy(os.path.join(ejemplos, f), self.dir)
        referencia = None
        for velocidad, ritmo in (("1", 1), ("0.25", 0.25), ("4", 4), ("max", 0)):
            with self.subTest(velocidad=velocidad):
                traza = os.path.join(self.dir, "v%s.jsonl" % velocidad)
                entorno = {"INTVELKO_COM1": "sim:mundo=pista.mundo,segundos=2,velocidad=%s,traza=%s" % (velocidad, traza)}
                t0 = time.monotonic()
                r = wine("intvelko.exe", ["-com1", "sigue.vlk"], b"", entorno, self.dir)
                pared = time.monotonic() - t0
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(b": Se acab\xc3\xb3 el tiempo de la placa\n\r", r.stdout)
                with open(traza, "rb") as f:
                    contenido = f.read()
                eventos = [json.loads(l) for l in contenido.decode().splitlines()]
                fin = [e["t"] for e in eventos if e.get("ev") == "fin_tiempo"]
                self.assertEqual(fin, [2.0])
                self.assertTrue(any(e.get("ev") == "robot" for e in eventos), "the robot drove")
                tablero = eventos[-1]["t"] - eventos[0]["t"]
                # wine itself takes a second or two to start a program.
                if ritmo:
                    self.assertGreater(pared, 0.8 * tablero / ritmo)
                    self.assertLess(pared, 1.6 * tablero / ritmo + 10)
                if referencia is None:
                    referencia = (contenido, r.stdout)
                    if BUILD_LINUX:
                        traza_linux = os.path.join(self.dir, "linux.jsonl")
                        entorno["INTVELKO_COM1"] = entorno["INTVELKO_COM1"].replace(traza, traza_linux)
                        l = linux("intvelko", ["-com1", "sigue.vlk"], b"", entorno, self.dir)
                        with open(traza_linux, "rb") as f:
                            self.assertEqual(f.read(), contenido, "the Linux program's trace differs")
                        self.assertEqual(l.stdout, r.stdout)
                else:
                    self.assertEqual(contenido, referencia[0], "the trace differs from the one at velocidad=1")
                    self.assertEqual(r.stdout, referencia[1])

    def test_velkosim_corre_un_programa_en_el_nucleo(self):
        # LDAA #$55; STAA $10; STOP: three steps traced, then the end after STOP.
        self.escribir("p.bin", bytes([0x86, 0x55, 0x97, 0x10, 0xCF]))
        args = ["--bin", "p.bin", "--at", "0x0000", "--trace"]
        r = wine("velkosim.exe", args, b"", None, self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.count(b"\n"), 3, r.stdout)
        self.assertIn(b"PC=0004 A=55 ", r.stdout)
        self.igual_que_en_linux(r.stdout, "velkosim", args, b"", None)

    def test_panel_sirve_su_pagina_desde_el_programa_de_windows(self):
        env = dict(os.environ, INTVELKO_COM1="sim:panel")
        p = subprocess.Popen([WINE_SH, PREFIJO, os.path.join(BUILD_WIN, "intvelko.exe"), "-com1"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                             cwd=self.dir)
        try:
            visto = b""
            limite = time.time() + 60
            direccion = None
            while time.time() < limite and direccion is None:
                trozo = os.read(p.stdout.fileno(), 4096)
                if not trozo:
                    break
                visto += trozo
                m = re.search(rb"Panel de la placa: (http://127\.0\.0\.1:\d+/\?t=[0-9a-f]{32})", visto)
                if m:
                    direccion = m.group(1).decode()
            self.assertIsNotNone(direccion, visto)
            with urllib.request.urlopen(direccion, timeout=20) as resp:
                pagina = resp.read()
                self.assertEqual(resp.status, 200)
            self.assertIn(b"<html", pagina.lower())
            # Without the token the page is refused.
            with self.assertRaises(urllib.error.HTTPError):
                urllib.request.urlopen(direccion.split("?")[0], timeout=20)
            # The session's routes: the check with intvelko's front end and the working folder's files.
            base, clave = direccion.split("/?")
            with open(os.path.join(self.dir, "luz.vlk"), "w") as f:
                f.write("SALIDA(1,ON);\n")
            peticion = urllib.request.Request(
                base + "/comprobar?" + clave, data=json.dumps({"texto": "SALIDA(1,ON);\nSALIDA(9,ON);\n"}).encode(),
                headers={"Content-Type": "application/json", "Origin": base}, method="POST")
            with urllib.request.urlopen(peticion, timeout=20) as resp:
                self.assertEqual(json.loads(resp.read()), {
                    "ok": False, "linea": 2, "mensaje": "Error en linea 2!! Sentencia SALIDA: Numero de salida incorrecta"})
            with urllib.request.urlopen(base + "/ficheros?" + clave, timeout=20) as resp:
                self.assertIn({"nombre": "luz.vlk", "carpeta": "trabajo", "tipo": "vlk"}, json.loads(resp.read())["ficheros"])
            p.stdin.write(b"\n")
            p.stdin.close()
            self.assertEqual(p.wait(timeout=60), 0)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            p.stdout.close()
            p.stderr.close()

    def test_panel_en_chromium_sigue_a_la_placa(self):
        """The page from the Windows program in Linux's headless Chromium: held down on
        the page, input 1 lights output 1 through the program's run; switched off from
        the page, the run stops."""
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.by import By

        self.escribir("copia.vlk", b"REPITE(0) { SI ENTRADA(1,ON) SALIDA(1,ON); SI ENTRADA(1,OFF) SALIDA(1,OFF); }\n")
        env = dict(os.environ, INTVELKO_COM1="sim:panel")
        p = subprocess.Popen([WINE_SH, PREFIJO, os.path.join(BUILD_WIN, "intvelko.exe"), "-com1", "copia.vlk"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                             cwd=self.dir)
        salida = Salida(p.stdout)
        driver = None
        try:
            direccion = salida.esperar(rb"Panel de la placa: (http://127\.0\.0\.1:\d+/\?t=[0-9a-f]{32})").group(1)
            salida.esperar(rb"Linea 1: SALIDA\(1,OFF\);")
            o = webdriver.ChromeOptions()
            o.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
            for a in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                      "--user-data-dir=" + os.path.join(self.dir, "perfil"), "--window-size=1200,860"):
                o.add_argument(a)
            if os.geteuid() == 0:
                o.add_argument("--no-sandbox")  # Chromium refuses its sandbox as root
            driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                                      options=o)
            driver.get(direccion.decode())

            def esperar_dom(id_, valor):
                fin = time.time() + 30
                while time.time() < fin:
                    if driver.find_element(By.ID, id_).get_attribute("data-estado") == valor:
                        return
                    time.sleep(0.05)
                self.fail("#%s never had data-estado=%r" % (id_, valor))

            esperar_dom("salida-1", "off")
            boton = driver.find_element(By.ID, "pulsador-1")
            ActionChains(driver).click_and_hold(boton).perform()
            esperar_dom("entrada-1", "on")
            esperar_dom("salida-1", "on")
            desde = salida.largo()
            salida.esperar(rb"Linea 1: SALIDA\(1,ON\);", desde)
            driver.save_screenshot(os.path.join(BUILD_WIN, "panel-wine.png"))
            ActionChains(driver).release(boton).perform()
            esperar_dom("salida-1", "off")
            driver.find_element(By.ID, "alimentacion").click()
            salida.esperar(rb"RESET de la placa VELKO", desde)
            salida.esperar(re.escape(PROMPT), desde)
            p.stdin.write(b"\n")
            p.stdin.close()
            self.assertEqual(p.wait(timeout=60), 0)
        finally:
            if driver:
                driver.quit()
            if p.poll() is None:
                p.kill()
                p.wait()
            salida.cerrar()
            p.stderr.close()


class Salida:
    """A program's standard output, read all the time from a thread of its own."""

    def __init__(self, tubo):
        self.tubo = tubo
        self.datos = b""
        self.cerrojo = threading.Lock()
        self.hilo = threading.Thread(target=self._leer, daemon=True)
        self.hilo.start()

    def _leer(self):
        while True:
            trozo = os.read(self.tubo.fileno(), 65536)
            if not trozo:
                return
            with self.cerrojo:
                self.datos += trozo

    def largo(self):
        with self.cerrojo:
            return len(self.datos)

    def esperar(self, patron, desde=0, plazo=60):
        fin = time.time() + plazo
        while time.time() < fin:
            with self.cerrojo:
                m = re.compile(patron).search(self.datos, desde)
            if m:
                return m
            time.sleep(0.05)
        with self.cerrojo:
            raise AssertionError("no %r in the output; it shows:\n%r" % (patron, self.datos[-1500:]))

    def cerrar(self):
        self.hilo.join(timeout=10)
        self.tubo.close()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
