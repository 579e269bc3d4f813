#!/usr/bin/env python3
"""The board panel in a real headless Chromium, end to end: intvelko runs a program
that copies input 1 to output 1 on a simulated board with its panel; the test holds
input 1 down on the page, sees lamp 1 lit and the trace line on the terminal,
releases it and sees the lamp go dark; latches it with FIJAR and sees the latch in a
second tab and after a reload, and undoes it from either; lays the page out in a
400 px window and measures its controls; sees a page whose stream the server refuses
say it is not on line; then switches the board off and sees the run stop; switches
it on again and runs the program once more, and the same page follows. Leaves
screenshots of the page, panel.png (held input 1) and panel_400.png, in the folder
given.

usage: panel_navegador.py INTVELKO BUILD_FOLDER"""

import os
import re
import shutil
import socket
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import terminal_pty  # noqa: E402

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

PROGRAMA = "REPITE(0) { SI ENTRADA(1,ON) SALIDA(1,ON); SI ENTRADA(1,OFF) SALIDA(1,OFF); }\n"
PLAZO = 30  # seconds: generous, the suite runs many things at once


class Terminal(terminal_pty.TerminalPty):
    """intvelko on a pseudo-terminal; the screen as text without colour sequences."""

    def __init__(self, programa, carpeta, com1="sim:panel", argumentos=("-com1", "prog.vlk")):
        entorno = dict(os.environ, INTVELKO_COM1=com1, NO_COLOR="1")
        for n in (2, 3, 4):
            entorno["INTVELKO_COM%d" % n] = "sim:apagada"
        super().__init__([programa] + list(argumentos), carpeta, entorno, PLAZO)

    def esperar(self, patron, desde=0):
        """Waits for `patron` (a regular expression) after position `desde`; the match."""
        def buscar(crudo):
            return re.compile(patron).search(re.sub(r"\x1b\[[0-9;]*m", "", crudo.decode("utf-8", "replace")))
        return super().esperar(buscar, desde, repr(patron))


def navegador(perfil, ancho=1200, alto=860):
    o = webdriver.ChromeOptions()
    o.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for a in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--user-data-dir=" + perfil,
              "--window-size=%d,%d" % (ancho, alto)):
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


def esperar_condicion(que, prueba):
    fin = time.monotonic() + PLAZO
    while time.monotonic() < fin:
        if prueba():
            return
        time.sleep(0.05)
    raise AssertionError("never: " + que)


def comprobar(condicion, que):
    if not condicion:
        raise AssertionError(que)


def pulsar_y_soltar(driver, term, salida):
    """Held down: the pin goes low, the program sees input 1 on and lights output 1."""
    boton = driver.find_element(By.ID, "pulsador-1")
    ActionChains(driver).click_and_hold(boton).perform()
    esperar_dom(driver, "entrada-1", "data-estado", "on")
    esperar_dom(driver, "salida-1", "data-estado", "on")
    esperar_dom(driver, "pulsador-1", "aria-pressed", "true")
    term.esperar(r"Linea 1: SALIDA\(1,ON\);", term.largo())
    time.sleep(0.3)  # let a TX/RX blink and the motors' frame settle for the picture
    driver.save_screenshot(os.path.join(salida, "panel.png"))

    ActionChains(driver).release(boton).perform()
    esperar_dom(driver, "entrada-1", "data-estado", "off")
    esperar_dom(driver, "salida-1", "data-estado", "off")
    esperar_dom(driver, "pulsador-1", "aria-pressed", "false")
    term.esperar(r"Linea 1: SALIDA\(1,OFF\);", term.largo())


def latch_compartido(driver, direccion, term):
    """FIJAR is the board's: a second tab and a reload show it, and undo it at the first click."""
    primera = driver.current_window_handle
    driver.find_element(By.ID, "fijar-1").click()
    esperar_dom(driver, "fijar-1", "aria-checked", "true")
    esperar_dom(driver, "salida-1", "data-estado", "on")
    # Letting the held button go does not undo the latch.
    boton = driver.find_element(By.ID, "pulsador-1")
    ActionChains(driver).click_and_hold(boton).release(boton).perform()
    time.sleep(0.5)
    esperar_dom(driver, "entrada-1", "data-estado", "on")

    driver.switch_to.new_window("tab")
    driver.get(direccion)
    esperar_texto(driver, "conexion", "● EN LÍNEA")
    esperar_dom(driver, "fijar-1", "aria-checked", "true")
    esperar_dom(driver, "entrada-1", "data-estado", "on")
    driver.find_element(By.ID, "fijar-1").click()  # undone from the second tab
    esperar_dom(driver, "fijar-1", "aria-checked", "false")
    esperar_dom(driver, "salida-1", "data-estado", "off")
    driver.find_element(By.ID, "fijar-1").click()
    esperar_dom(driver, "fijar-1", "aria-checked", "true")

    driver.switch_to.window(primera)
    esperar_dom(driver, "fijar-1", "aria-checked", "true")
    driver.refresh()
    esperar_texto(driver, "conexion", "● EN LÍNEA")
    esperar_dom(driver, "fijar-1", "aria-checked", "true")
    driver.find_element(By.ID, "fijar-1").click()  # the first click after the reload
    esperar_dom(driver, "fijar-1", "aria-checked", "false")
    esperar_dom(driver, "entrada-1", "data-estado", "off")
    term.esperar(r"Linea 1: SALIDA\(1,OFF\);", term.largo())
    for h in driver.window_handles:
        if h != primera:
            driver.switch_to.window(h)
            esperar_dom(driver, "fijar-1", "aria-checked", "false")
            driver.close()
    driver.switch_to.window(primera)


def arbol_accesible(driver):
    """What a screen reader gets from the page: (role, name, checked or pressed) of each node."""
    nodos = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    arbol = []
    for n in nodos:
        if n.get("ignored"):
            continue
        estado = {p["name"]: p["value"].get("value") for p in n.get("properties", [])}
        arbol.append((n.get("role", {}).get("value"), n.get("name", {}).get("value"),
                      estado.get("checked", estado.get("pressed"))))
    return arbol


def fase_legible(driver):
    """The phase names what the chip runs, and the steps of its row read apart."""
    esperar_texto(driver, "fase", "SERVIDOR EN MARCHA")
    pasos = driver.find_element(By.ID, "pasos")
    comprobar(re.fullmatch(r"RESET\W+ARRANQUE\W+CARGA\W+MARCHA", pasos.text.strip()),
              "the phase row reads %r" % pasos.text)
    cajas = driver.execute_script(
        "return [...document.querySelectorAll('#pasos li')].map(l => l.getBoundingClientRect().toJSON())")
    for a, b in zip(cajas, cajas[1:]):
        comprobar(a["right"] <= b["left"] or a["bottom"] <= b["top"], "phase steps overlap: %r %r" % (a, b))
    comprobar(driver.find_element(By.ID, "paso-programa").get_attribute("class") == "paso actual",
              "the running step is not marked")
    textos = [nombre for rol, nombre, _ in arbol_accesible(driver) if rol == "StaticText"]
    comprobar(any(textos[i:i + 4] == ["RESET", "ARRANQUE", "CARGA", "MARCHA"] for i in range(len(textos))),
              "a screen reader does not get the phase steps one by one: %r" % textos)


def controles_accesibles(driver):
    """Every control a real button, with its state for a screen reader."""
    for n in range(1, 9):
        p = driver.find_element(By.ID, "pulsador-%d" % n)
        f = driver.find_element(By.ID, "fijar-%d" % n)
        comprobar(p.tag_name == "button" and p.get_attribute("aria-pressed") in ("true", "false"),
                  "pulsador-%d is no button with aria-pressed" % n)
        comprobar(f.tag_name == "button" and f.get_attribute("role") == "switch" and
                  f.get_attribute("aria-checked") in ("true", "false"), "fijar-%d is no switch" % n)
        comprobar(p.value_of_css_property("touch-action") == "none", "pulsador-%d takes touch gestures" % n)
    arbol = arbol_accesible(driver)
    for n in range(1, 9):
        comprobar(("button", "Entrada %d" % n, "false") in arbol, "no pressed state for input %d: %r" % (n, arbol))
        comprobar(("switch", "Fijar entrada %d" % n, "false") in arbol, "no latch switch for input %d" % n)
    comprobar(("switch", "Alimentación", "true") in arbol, "no power switch, on")
    a = driver.find_element(By.ID, "alimentacion")
    comprobar(a.tag_name == "button" and a.get_attribute("aria-checked") == "true", "the power switch")
    comprobar(driver.find_element(By.ID, "reset").tag_name == "button", "RESET")


def ventana_estrecha(driver, salida):
    """At 400 px the board is laid out for the width: nothing scrolls sideways, the
    inputs go four to a row, every control is a 40 px target and every text readable."""
    driver.set_window_size(400, 860)
    esperar_condicion("a 400 px viewport", lambda: driver.execute_script("return innerWidth") <= 400)
    medidas = driver.execute_script("""
        const caja = (e) => e.getBoundingClientRect();
        const controles = [...document.querySelectorAll('button')].filter(b => b.getClientRects().length)
            .map(b => [b.id, caja(b).width, caja(b).height]);
        const letras = [...document.querySelectorAll('#placa *')]
            .filter(e => e.childNodes.length && [...e.childNodes].some(c => c.nodeType === 3 && c.textContent.trim()))
            .map(e => [e.textContent.trim(), parseFloat(getComputedStyle(e).fontSize)]);
        return { ancho: document.documentElement.scrollWidth, ventana: innerWidth, controles: controles, letras: letras,
                 p1: caja(document.getElementById('pulsador-1')).toJSON(),
                 p4: caja(document.getElementById('pulsador-4')).toJSON(),
                 p5: caja(document.getElementById('pulsador-5')).toJSON() };""")
    comprobar(medidas["ancho"] <= medidas["ventana"], "the page scrolls sideways: %r" % medidas["ancho"])
    for nombre, ancho, alto in medidas["controles"]:
        comprobar(ancho >= 40 and alto >= 40, "%s is %.0fx%.0f px" % (nombre, ancho, alto))
    for texto, tam in medidas["letras"]:
        comprobar(tam >= 12, "%r is %.1f px" % (texto, tam))
    comprobar(medidas["p5"]["top"] >= medidas["p1"]["bottom"] and medidas["p4"]["right"] <= medidas["ventana"],
              "the inputs are not laid out four to a row: %r" % medidas)
    driver.execute_script("document.getElementById('zona-entradas').scrollIntoView()")
    time.sleep(0.3)
    driver.save_screenshot(os.path.join(salida, "panel_400.png"))
    driver.execute_script("scrollTo(0, 0)")
    driver.set_window_size(1200, 860)


def flujo_rechazado(puerto, ruta, carpeta):
    """A page whose stream the server refuses does not say it is on line, and comes
    on line by itself once a place frees."""
    ocupados = []
    otro = None
    try:
        for _ in range(40):  # more than the server admits, whatever pages hold already
            s = socket.create_connection(("127.0.0.1", puerto))
            s.sendall(("GET /estado%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (ruta[1:], puerto)).encode())
            s.settimeout(PLAZO)
            cabecera = s.recv(4096)
            if b" 503 " in cabecera.split(b"\r\n")[0]:
                s.close()
                break
            ocupados.append(s)
        else:
            raise AssertionError("the server never refused a stream")
        otro = navegador(os.path.join(carpeta, "perfil-2"))
        otro.get("http://127.0.0.1:%d%s" % (puerto, ruta))
        fin = time.monotonic() + 3
        while time.monotonic() < fin:
            comprobar(otro.find_element(By.ID, "conexion").text != "● EN LÍNEA", "a refused page claims to be on line")
            time.sleep(0.1)
        for s in ocupados:
            s.close()
        ocupados = []
        esperar_texto(otro, "conexion", "● EN LÍNEA")
        esperar_texto(otro, "fase", "SERVIDOR EN MARCHA")
    finally:
        for s in ocupados:
            s.close()
        if otro:
            otro.quit()


def main():
    programa, salida = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as carpeta:
        with open(os.path.join(carpeta, "prog.vlk"), "w") as f:
            f.write(PROGRAMA)
        term = Terminal(programa, carpeta)
        driver = None
        try:
            direccion = term.esperar(r"Panel de la placa: (http://127\.0\.0\.1:\d+/\?t=[0-9a-f]{32})\r?\n").group(1)
            puerto, ruta = re.match(r"http://127\.0\.0\.1:(\d+)(/.*)", direccion).groups()
            term.esperar(r"PUERTO: COM1")
            term.esperar(r"Linea 1: SALIDA\(1,OFF\);")
            driver = navegador(os.path.join(carpeta, "perfil"))
            driver.get(direccion)
            esperar_texto(driver, "conexion", "● EN LÍNEA")
            fase_legible(driver)
            esperar_dom(driver, "salida-1", "data-estado", "off")
            controles_accesibles(driver)

            pulsar_y_soltar(driver, term, salida)
            latch_compartido(driver, direccion, term)
            ventana_estrecha(driver, salida)
            flujo_rechazado(int(puerto), ruta, carpeta)

            driver.find_element(By.ID, "alimentacion").click()
            term.esperar(r"RESET de la placa VELKO", term.largo())
            esperar_texto(driver, "palabra-alimentacion", "APAGADA")
            esperar_dom(driver, "alimentacion", "aria-checked", "false")
            term.esperar(r"Programa a ejecutar\?")

            # Switched on again and the next run: the same page follows the board.
            driver.find_element(By.ID, "alimentacion").click()
            esperar_texto(driver, "palabra-alimentacion", "ENCENDIDA")
            esperar_texto(driver, "fase", "ARRANQUE: ESPERA")
            term.escribir("prog.vlk\r")
            esperar_texto(driver, "fase", "SERVIDOR EN MARCHA")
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
    print("panel in the browser: pressed, lit, released, dark, latched in two tabs and a reload, laid out at 400 px, "
          "a refused stream not on line, switched off, on, and the next run followed")


if __name__ == "__main__":
    main()
