#!/usr/bin/env python3
"""The board panel in a real headless Chromium, end to end: intvelko runs a program
that copies input 1 to output 1 on a simulated board with its panel; the test holds
input 1 down on the page, sees lamp 1 lit and the trace line on the terminal,
releases it and sees the lamp go dark, then switches the board off and sees the run
stop; switches it on again and runs the program once more, and the same page
follows. Leaves a screenshot of the page, panel.png, in the folder given.

usage: panel_navegador.py INTVELKO BUILD_FOLDER"""

import codecs
import os
import pty
import re
import shutil
import signal
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

PROGRAMA = "REPITE(0) { SI ENTRADA(1,ON) SALIDA(1,ON); SI ENTRADA(1,OFF) SALIDA(1,OFF); }\n"
PLAZO = 30  # seconds: generous, the suite runs many things at once


class Terminal:
    """intvelko on a pseudo-terminal; the screen as text without colour sequences."""

    def __init__(self, programa, carpeta):
        entorno = dict(os.environ, INTVELKO_COM1="sim:panel", NO_COLOR="1")
        for n in (2, 3, 4):
            entorno["INTVELKO_COM%d" % n] = "sim:apagada"
        # The pseudo-terminal becomes the program's controlling terminal, its keyboard.
        self.pid, self.maestro = pty.fork()
        if self.pid == 0:
            os.chdir(carpeta)
            os.execve(programa, [programa, "-com1", "prog.vlk"], entorno)
        self.cerrojo = threading.Lock()
        self.texto = ""
        # Read all the time: a full pseudo-terminal would stop the program mid-run
        # while the test waits on the browser.
        self.lector = threading.Thread(target=self._leer, daemon=True)
        self.lector.start()

    def _leer(self):
        decodificador = codecs.getincrementaldecoder("utf-8")("replace")
        while True:
            try:
                datos = os.read(self.maestro, 65536)
            except OSError:
                return
            if not datos:
                return
            with self.cerrojo:
                self.texto += re.sub(r"\x1b\[[0-9;]*m", "", decodificador.decode(datos))

    def largo(self):
        with self.cerrojo:
            return len(self.texto)

    def esperar(self, patron, desde=0):
        """Waits for `patron` (a regular expression) after position `desde`; the match."""
        fin = time.monotonic() + PLAZO
        while time.monotonic() < fin:
            with self.cerrojo:
                m = re.compile(patron).search(self.texto, desde)
            if m:
                return m
            time.sleep(0.05)
        with self.cerrojo:
            raise AssertionError("no %r on the terminal; it shows:\n%s" % (patron, self.texto[-2000:]))

    def escribir(self, teclas):
        os.write(self.maestro, teclas.encode())

    def terminar(self, plazo):
        """The program's exit status, or None when it is still running after `plazo` seconds."""
        fin = time.monotonic() + plazo
        while time.monotonic() < fin:
            time.sleep(0.1)
            pid, estado = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.pid = 0
                return os.waitstatus_to_exitcode(estado)
        return None

    def cerrar(self):
        if self.pid:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.maestro)


def navegador(perfil):
    o = webdriver.ChromeOptions()
    o.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for a in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--user-data-dir=" + perfil,
              "--window-size=1200,860"):
        o.add_argument(a)
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")  # Chromium refuses to run its sandbox as root
    return webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"), options=o)


def esperar_dom(driver, id_, atributo, valor):
    fin = time.monotonic() + PLAZO
    while time.monotonic() < fin:
        if driver.find_element(By.ID, id_).get_attribute(atributo) == valor:
            return
        time.sleep(0.05)
    raise AssertionError("#%s never had %s=%r" % (id_, atributo, valor))


def esperar_texto(driver, id_, texto):
    fin = time.monotonic() + PLAZO
    while time.monotonic() < fin:
        if driver.find_element(By.ID, id_).text == texto:
            return
        time.sleep(0.05)
    raise AssertionError("#%s never read %r, it reads %r" % (id_, texto, driver.find_element(By.ID, id_).text))


def main():
    programa, salida = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as carpeta:
        with open(os.path.join(carpeta, "prog.vlk"), "w") as f:
            f.write(PROGRAMA)
        term = Terminal(programa, carpeta)
        driver = None
        try:
            direccion = term.esperar(r"Panel de la placa: (http://127\.0\.0\.1:\d+/\?t=[0-9a-f]{32})\r?\n").group(1)
            term.esperar(r"PUERTO: COM1")
            term.esperar(r"Linea 1: SALIDA\(1,OFF\);")
            driver = navegador(os.path.join(carpeta, "perfil"))
            driver.get(direccion)
            esperar_texto(driver, "fase", "PROGRAMA EN MARCHA")
            esperar_dom(driver, "salida-1", "data-estado", "off")

            # Held down: the pin goes low, the program sees input 1 on and lights output 1.
            boton = driver.find_element(By.ID, "pulsador-1")
            ActionChains(driver).click_and_hold(boton).perform()
            esperar_dom(driver, "entrada-1", "data-estado", "on")
            esperar_dom(driver, "salida-1", "data-estado", "on")
            desde = term.largo()
            term.esperar(r"Linea 1: SALIDA\(1,ON\);", desde)
            time.sleep(0.3)  # let a TX/RX blink and the motors' frame settle for the picture
            driver.save_screenshot(os.path.join(salida, "panel.png"))

            ActionChains(driver).release(boton).perform()
            esperar_dom(driver, "entrada-1", "data-estado", "off")
            esperar_dom(driver, "salida-1", "data-estado", "off")
            term.esperar(r"Linea 1: SALIDA\(1,OFF\);", term.largo())

            driver.find_element(By.ID, "alimentacion").click()
            term.esperar(r"RESET de la placa VELKO", term.largo())
            esperar_texto(driver, "palabra-alimentacion", "APAGADA")
            term.esperar(r"Programa a ejecutar\?")

            # Switched on again and the next run: the same page follows the board.
            driver.find_element(By.ID, "alimentacion").click()
            esperar_texto(driver, "palabra-alimentacion", "ENCENDIDA")
            esperar_texto(driver, "fase", "ARRANQUE: ESPERA")
            term.escribir("prog.vlk\r")
            esperar_texto(driver, "fase", "PROGRAMA EN MARCHA")
            term.esperar(r"Linea 1: SALIDA\(1,OFF\);", term.largo())
            esperar_texto(driver, "conexion", "● EN LÍNEA")
            term.escribir(" ")
            term.esperar(r"Programa a ejecutar\?", term.largo())
            term.escribir("\r")
            estado = term.terminar(PLAZO)
            if estado != 0:
                raise AssertionError("intvelko did not end with status 0: %r" % estado)
        finally:
            if driver:
                driver.quit()
            term.cerrar()
    print("panel in the browser: pressed, lit, released, dark, switched off, on, and the next run followed")


if __name__ == "__main__":
    main()
