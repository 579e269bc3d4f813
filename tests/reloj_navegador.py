#!/usr/bin/env python3
"""The board's clock on the panel, in a real headless Chromium, end to end: intvelko
runs the shipped line follower on the shipped track with the panel; the test sees the
board's time move beside the program's run controls, freezes it (the time and the robot stand still),
steps it by a tenth of a second, goes on, sets the pace to x4 (the time moves faster),
sees the same pace in a second tab, and saves a screenshot, reloj.png, in the folder
given. Then a board with no world: the clock still sits with the program's run controls.

usage: reloj_navegador.py INTVELKO BUILD_FOLDER"""

import os
import shutil
import sys
import tempfile
import time

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from panel_navegador import PLAZO, esperar_texto, navegador  # noqa: E402
from mundo_navegador import EJEMPLOS, TerminalMundo, esperar, pose_en_la_pagina  # noqa: E402


def tiempo(driver):
    """The board's time that the page shows, in seconds, from its mm:ss.d."""
    texto = driver.find_element(By.ID, "reloj-tiempo").text
    m, s = texto.split(":")
    return int(m) * 60 + float(s)


def avance(driver, segundos):
    """How far the shown time moves in `segundos` of wall time."""
    a = tiempo(driver)
    time.sleep(segundos)
    return tiempo(driver) - a


def parar(term):
    """A space stops the run, ENTER ends the session."""
    term.escribir(" ")
    term.esperar(r"Programa interrumpido por usuario")
    term.escribir("\r")
    assert term.terminar(PLAZO) == 0


def sesion(programa, carpeta, com1, argumentos):
    term = TerminalMundo(programa, carpeta, com1, argumentos)
    direccion = term.esperar(r"Panel de la placa: (http://127\.0\.0\.1:\d+/\?t=[0-9a-f]{32})\r?\n").group(1)
    return term, direccion


def con_mundo(programa, salida, carpeta):
    for f in ("pista.mundo", "sigue.vlk"):
        shutil.copy(os.path.join(EJEMPLOS, f), carpeta)
    term, direccion = sesion(programa, carpeta, "sim:panel,mundo=pista.mundo", ["-com1", "sigue.vlk"])
    driver = otra = None
    try:
        term.esperar(r"Linea 7: MOTOR\(1,DERECHA\)")
        driver = navegador(os.path.join(carpeta, "perfil"), 1600, 1000)
        driver.get(direccion)
        esperar_texto(driver, "fase", "SERVIDOR EN MARCHA")
        reloj = driver.find_element(By.ID, "reloj-placa")
        # intvelko's session is on the page: the clock sits beside the program's run controls.
        esperar("the clock beside the run controls",
                lambda: reloj.find_element(By.XPATH, "..").get_attribute("id") == "sitio-reloj")
        assert driver.find_element(By.ID, "reloj-v1").get_attribute("aria-checked") == "true"
        # What a screen reader names, with the state of each.
        assert driver.find_element(By.ID, "reloj-vmax").get_attribute("aria-label") == "Velocidad máxima"
        assert driver.find_element(By.ID, "reloj-congelar").get_attribute("aria-pressed") == "false"
        etiquetas = driver.execute_script(
            "return Array.from(document.querySelectorAll('#reloj-placa [role=radio]'), b => b.firstChild.textContent)")
        assert etiquetas == ["×0.25", "×1", "×4", "×16", "MÁX"], etiquetas

        # The time moves at about the wall's pace.
        a1 = avance(driver, 2.0)
        assert 0.8 < a1 < 3.2, a1

        # Frozen: the time and the robot stand still, and the page says so.
        driver.find_element(By.ID, "reloj-congelar").click()
        esperar("frozen on the page",
                lambda: driver.find_element(By.ID, "reloj-congelar").get_attribute("aria-pressed") == "true")
        time.sleep(0.3)
        t0, p0 = tiempo(driver), pose_en_la_pagina(driver)
        time.sleep(1.5)
        assert tiempo(driver) == t0, (t0, tiempo(driver))
        assert pose_en_la_pagina(driver) == p0, (p0, pose_en_la_pagina(driver))
        assert "CONGELADA" in driver.find_element(By.ID, "reloj-estado").text

        # A step: a tenth of a second of board time, then frozen again. From the keyboard.
        driver.find_element(By.TAG_NAME, "body").send_keys("a")
        esperar("the step shown", lambda: abs(tiempo(driver) - (t0 + 0.1)) < 0.051)
        time.sleep(0.5)
        assert abs(tiempo(driver) - (t0 + 0.1)) < 0.051, (t0, tiempo(driver))
        driver.save_screenshot(os.path.join(salida, "reloj.png"))

        # On again, at x4: the time moves much faster than at x1.
        driver.find_element(By.ID, "reloj-seguir").click()
        driver.find_element(By.ID, "reloj-v4").click()
        esperar("x4 chosen", lambda: driver.find_element(By.ID, "reloj-v4").get_attribute("aria-checked") == "true")
        a4 = avance(driver, 2.0)
        assert a4 > 2 * a1, (a1, a4)
        assert driver.find_element(By.ID, "reloj-estado").text == "×4"

        # A second tab shows the same pace.
        otra = navegador(os.path.join(carpeta, "perfil2"), 1600, 1000)
        otra.get(direccion)
        esperar("x4 in the second tab",
                lambda: otra.find_element(By.ID, "reloj-v4").get_attribute("aria-checked") == "true")
        esperar_texto(otra, "reloj-estado", "×4")
        parar(term)
    finally:
        for d in (driver, otra):
            if d:
                d.quit()
        term.cerrar()


def sin_mundo(programa, carpeta):
    with open(os.path.join(carpeta, "luz.vlk"), "w") as f:
        f.write("REPITE(0) { SALIDA(1,ON); ESPERA(1); SALIDA(1,OFF); ESPERA(1); }\n")
    term, direccion = sesion(programa, carpeta, "sim:panel", ["-com1", "luz.vlk"])
    driver = None
    try:
        term.esperar(r"Linea 1: SALIDA\(1,OFF\);")
        driver = navegador(os.path.join(carpeta, "perfil3"))
        driver.get(direccion)
        esperar_texto(driver, "fase", "SERVIDOR EN MARCHA")
        reloj = driver.find_element(By.ID, "reloj-placa")
        assert reloj.is_displayed()
        # In intvelko's session it sits with the program's run controls, with or without a world.
        assert reloj.find_element(By.XPATH, "..").get_attribute("id") == "sitio-reloj"
        esperar("the time moving", lambda: tiempo(driver) > 0.5)
        parar(term)
    finally:
        if driver:
            driver.quit()
        term.cerrar()


def main():
    programa, salida = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as carpeta:
        con_mundo(programa, salida, carpeta)
        sin_mundo(programa, carpeta)
    print("reloj_navegador: bien")


if __name__ == "__main__":
    main()
