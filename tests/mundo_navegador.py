#!/usr/bin/env python3
"""The robot world on the board panel, in a real headless Chromium, end to end:
intvelko runs the shipped line follower on the shipped track with the panel; the
test sees the world drawn beside the board (floor, line, robot, its two sensors)
and the robot moving, and every part of both within reach at widths from 320
to 2560 px, sees the track's goal reached (on the page, in the trace, on the
terminal), saves a screenshot, mundo.png, in the folder given, then drags the robot
off the track, puts everything back with REINICIAR, turns the robot by its ring and
clears the trail, and sees each in the board's trace and on the page. Then a robot
that drives into a box too heavy for it: the page draws its wheels slipping and says
why (mundo_patina.png).

usage: mundo_navegador.py INTVELKO BUILD_FOLDER"""

import json
import math
import os
import shutil
import sys
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from panel_navegador import PLAZO, Terminal, esperar_texto, navegador  # noqa: E402

EJEMPLOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
INICIO = (100.0, 25.0)  # pista.mundo's start
MEDIO = (100.0, 65.0)   # the middle of the oval, 40 cm from the line


# intvelko with COM1 and the arguments as given: the panel test's terminal, under the
# name the other browser tests import it by.
TerminalMundo = Terminal


def poses(ruta):
    """The robot's poses in the trace so far, in order: (x, y, rumbo)."""
    v = []
    with open(ruta, encoding="utf-8") as f:
        for linea in f:
            if '"robot"' not in linea or not linea.endswith("\n"):
                continue
            e = json.loads(linea)
            if e.get("ev") == "robot":
                v.append((e["x"], e["y"], e["rumbo"]))
    return v


def esperar(que, hay):
    fin = time.monotonic() + PLAZO
    while time.monotonic() < fin:
        r = hay()
        if r is not None and r is not False:
            return r
        time.sleep(0.05)
    raise AssertionError("never: " + que)


def cerca(p, q, d):
    return math.hypot(p[0] - q[0], p[1] - q[1]) <= d


def en_pantalla(driver, x, y):
    """Where the world point (x, y) cm shows on the page, in CSS pixels of the viewport."""
    return driver.execute_script(
        "const g = document.getElementById('robot').parentNode, m = g.getScreenCTM();"
        "const p = new DOMPoint(arguments[0], arguments[1]).matrixTransform(m); return [p.x, p.y];", x, y)


def pose_en_la_pagina(driver):
    """The robot's pose as the page draws it: from its transforms."""
    return driver.execute_script(
        "const r = document.getElementById('robot');"
        "const t = r.transform.baseVal.consolidate().matrix, g = r.firstChild.transform.baseVal.consolidate().matrix;"
        "return [t.e, t.f, Math.atan2(g.b, g.a) * 180 / Math.PI];")


def escala(driver):
    """CSS pixels to a centimetre on the map."""
    return driver.execute_script("return document.getElementById('robot').parentNode.getScreenCTM().a")


def arrastrar(driver, elemento, dx, dy, pasos=8):
    """Presses on `elemento` where it is at that moment (the robot may be driving),
    moves by (dx, dy) CSS pixels in steps, lets go."""
    cadena = ActionChains(driver, duration=20).move_to_element(elemento).click_and_hold()
    hecho = (0, 0)
    for k in range(1, pasos + 1):
        paso = (round(dx * k / pasos), round(dy * k / pasos))
        cadena.move_by_offset(paso[0] - hecho[0], paso[1] - hecho[1])
        hecho = paso
    cadena.release().perform()


def al_alcance(driver):
    """At every width the board and the world lie inside the page's scrollable area: a
    part left of or above the page's origin, or past its scroll size, cannot be reached."""
    fuera_js = """
        const ancho = document.documentElement.scrollWidth, alto = document.documentElement.scrollHeight;
        const fuera = [];
        for (const e of document.querySelectorAll('#placa, #placa *, #vista-mundo, #vista-mundo *')) {
            const c = e.getBoundingClientRect();
            if (!c.width || !c.height) continue;
            const x0 = c.left + scrollX, y0 = c.top + scrollY, x1 = c.right + scrollX, y1 = c.bottom + scrollY;
            if (x0 < -0.5 || y0 < -0.5 || x1 > ancho + 0.5 || y1 > alto + 0.5)
                fuera.push([e.id || e.className.baseVal || e.className || e.tagName, Math.round(x0), Math.round(y0),
                            Math.round(x1), Math.round(y1)]);
        }
        return { fuera: fuera.slice(0, 5), cuantos: fuera.length, ancho: ancho, ventana: innerWidth };"""
    try:
        for ancho in (320, 400, 721, 800, 900, 970, 1024, 1366, 2560):
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": ancho, "height": 900, "deviceScaleFactor": 1, "mobile": False})
            esperar("a %d px viewport" % ancho, lambda: driver.execute_script("return innerWidth") == ancho)
            r = driver.execute_script(fuera_js)
            assert not r["cuantos"], "at %d px, %d parts out of reach, such as %r" % (ancho, r["cuantos"], r["fuera"])
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def patinando(programa, salida, carpeta):
    """A 1 kg robot driving into a 5 kg box: it stands still, its wheels drawn slipping, and
    the page says why in words."""
    with open(os.path.join(carpeta, "pesada.mundo"), "w", encoding="utf-8") as f:
        f.write("suelo 200 120\ncaja 80 45 30 30 masa=5\ninicio 50 60 0\n")
    with open(os.path.join(carpeta, "empuja.vlk"), "w", encoding="utf-8") as f:
        # Driving until the space bar, however long the page takes under load.
        f.write("MOTOR(1,DERECHA);\nMOTOR(2,DERECHA);\nREPITE(0) {\n  ESPERA(10);\n}\n")
    term = TerminalMundo(programa, carpeta, "sim:panel,mundo=pesada.mundo", ["-com1", "empuja.vlk"])
    driver = None
    try:
        direccion = term.esperar(r"Panel de la placa: (http://127\.0\.0\.1:\d+/\?t=[0-9a-f]{32})\r?\n").group(1)
        term.esperar(r"ESPERA\(10\)")
        driver = navegador(os.path.join(carpeta, "perfil2"), 1600, 1000)
        driver.get(direccion)
        aviso = esperar("the slipping shown", lambda: driver.find_element(By.ID, "patina").is_displayed() and
                        driver.find_element(By.ID, "patina"))
        assert "Las ruedas patinan: el robot empuja algo que no puede mover" in aviso.text, aviso.text
        assert "2 kg" in aviso.text, aviso.text
        ruedas = driver.find_elements(By.CSS_SELECTOR, "#mapa .m-rueda")
        assert len(ruedas) == 2 and all("patina" in r.get_attribute("class") for r in ruedas), ruedas
        assert "PATINA" in driver.find_element(By.ID, "leyenda").text
        x = pose_en_la_pagina(driver)[0]
        time.sleep(1)
        assert abs(pose_en_la_pagina(driver)[0] - x) < 0.5, "it stands still against the box"
        driver.save_screenshot(os.path.join(salida, "mundo_patina.png"))
        term.escribir(" ")
        term.esperar(r"Programa interrumpido por usuario")
        term.esperar(r"Programa a ejecutar\?")
        term.escribir("\r")
        estado = term.terminar(PLAZO)
        if estado != 0:
            raise AssertionError("intvelko did not end with status 0: %r" % estado)
    finally:
        if driver:
            driver.quit()
        term.cerrar()


def main():
    programa, salida = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as carpeta:
        for f in ("pista.mundo", "sigue.vlk"):
            shutil.copy(os.path.join(EJEMPLOS, f), carpeta)
        traza = os.path.join(carpeta, "traza.jsonl")
        term = Terminal(programa, carpeta, "sim:panel,mundo=pista.mundo,traza=" + traza, ["-com1", "sigue.vlk"])
        driver = None
        try:
            direccion = term.esperar(r"Panel de la placa: (http://127\.0\.0\.1:\d+/\?t=[0-9a-f]{32})\r?\n").group(1)
            term.esperar(r"Linea 7: MOTOR\(1,DERECHA\)")
            # Wide enough for the world beside the board.
            driver = navegador(os.path.join(carpeta, "perfil"), 1600, 1000)
            driver.get(direccion)
            esperar_texto(driver, "fase", "SERVIDOR EN MARCHA")

            # Drawn beside the board, from the world file: the line, the robot and its two sensors.
            esperar("the world shown", lambda: driver.find_element(By.ID, "vista-mundo").is_displayed())
            assert len(driver.find_elements(By.CSS_SELECTOR, "#mapa polyline.linea")) == 1
            assert driver.find_elements(By.CSS_SELECTOR, "#mapa #robot .m-cuerpo")
            sensores = driver.find_elements(By.CSS_SELECTOR, "#mapa .m-sensor")
            assert [s.get_attribute("id") for s in sensores] == ["sensor-3", "sensor-4"], sensores
            # Sensors and the board's input lamps say that a short touch is held lit.
            for s in sensores:
                titulo = s.find_element(By.TAG_NAME, "title").get_attribute("textContent")
                assert "0,2 s" in titulo, titulo
            assert "0,2 s" in driver.find_element(By.CSS_SELECTOR, "#entrada-3 .led").get_attribute("title")
            assert driver.find_elements(By.CSS_SELECTOR, "#mapa #meta-1 rect"), "the track's goal drawn"
            assert driver.find_element(By.ID, "vista-mundo").location["x"] > driver.find_element(By.ID, "placa").location["x"]
            al_alcance(driver)

            # Driving: the page follows the trace's poses, and the line sensors come on by turns.
            esperar("the robot moving on the page", lambda: not cerca(pose_en_la_pagina(driver), INICIO, 5))
            # The picture: in the first curve, with its trail behind it and a line sensor on
            # (they flicker, so on before the picture and still on after it).
            esperar("the robot in the first curve", lambda: any(p[0] > 165 for p in poses(traza)))
            # The goal at the curve's apex: reached, in the trace, on the terminal and on the page.
            meta = esperar("the goal in the trace", lambda: next((json.loads(l) for l in open(traza, encoding="utf-8")
                                                                if '"meta"' in l and l.endswith("\n")), None))
            assert meta["n"] == 1, meta
            dicho = term.esperar(r"[\r\n]El robot ha llegado a la meta 1 a los (\d+\.\d{3}) s[\r\n]").group(1)
            assert abs(float(dicho) - meta["t"]) <= 0.0005 + 1e-6, (dicho, meta)
            esperar("the goal shown reached", lambda: "alcanzada" in driver.find_element(By.ID, "meta-1").get_attribute("class"))
            esperar("the goal's time in words, as the terminal says it",
                    lambda: ("Meta 1 alcanzada a los " + dicho.replace(".", ",")) in driver.find_element(By.ID, "metas").text)
            alguno = lambda: any(s.get_attribute("data-estado") == "on" for s in sensores)
            for _ in range(100):
                esperar("a line sensor on", alguno)
                driver.save_screenshot(os.path.join(salida, "mundo.png"))
                if alguno():
                    break
            else:
                raise AssertionError("no picture with a line sensor on")
            assert esperar("poses in the trace", lambda: len(poses(traza)) >= 10)

            # The trail: long after a few seconds' drive, short again once cleared.
            largo = lambda: driver.execute_script("return document.getElementById('rastro').getAttribute('d').length")
            antes = esperar("a trail on the page", lambda: largo() > 300 and largo())
            driver.find_element(By.ID, "mundo-borrar-rastro").click()
            esperar("the trail cleared", lambda: largo() < antes / 4)

            # Dragged by its body into the middle of the oval, where it has never been: the
            # board puts it there. (It drives on while the test reaches for it, a few cm.)
            robot = pose_en_la_pagina(driver)
            desde, hasta = en_pantalla(driver, robot[0], robot[1]), en_pantalla(driver, *MEDIO)
            arrastrar(driver, driver.find_element(By.CSS_SELECTOR, "#robot .m-flecha"),
                      hasta[0] - desde[0], hasta[1] - desde[1])
            soltado = pose_en_la_pagina(driver)
            assert cerca(soltado, MEDIO, 10), soltado
            movido = esperar("the dragged pose in the trace",
                             lambda: next((i for i, p in enumerate(poses(traza)) if cerca(p, soltado, 3)), None))

            # Everything back to its start.
            driver.find_element(By.ID, "mundo-reiniciar").click()
            vuelto = esperar("the start pose in the trace after REINICIAR",
                             lambda: next((i for i, p in enumerate(poses(traza)) if i > movido and cerca(p, INICIO, 3)),
                                          None))

            # The ring at its nose turns it: pressed, and carried round to straight above the
            # robot's centre, 40 cm up the page (the robot faces along the track, 0 degrees).
            esperar("the page back at the start", lambda: cerca(pose_en_la_pagina(driver), INICIO, 6))
            brazo = driver.execute_script("return +document.getElementById('robot-asa').getAttribute('cx')")
            s = escala(driver)
            arrastrar(driver, driver.find_element(By.ID, "robot-asa"), -brazo * s, -40 * s)
            girado = pose_en_la_pagina(driver)
            assert abs(((girado[2] - 90) + 180) % 360 - 180) < 8, girado
            esperar("the turned pose in the trace",
                    lambda: any(i > vuelto and cerca(p, girado, 3) and abs(((p[2] - 90) + 180) % 360 - 180) < 10
                                for i, p in enumerate(poses(traza))))

            term.escribir(" ")
            term.esperar(r"Programa interrumpido por usuario")
            term.esperar(r"Programa a ejecutar\?")
            term.escribir("\r")
            estado = term.terminar(PLAZO)
            if estado != 0:
                raise AssertionError("intvelko did not end with status 0: %r" % estado)
        finally:
            if driver:
                driver.quit()
            term.cerrar()
        patinando(programa, salida, carpeta)
    print("robot world in the browser: drawn beside the board, goal reached, moving, dragged, put back, turned, "
          "trail cleared; wheels slipping against a heavy box")


if __name__ == "__main__":
    main()
