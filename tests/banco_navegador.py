#!/usr/bin/env python3
"""The workbench in a real headless Chromium, end to end with intvelko running.

The world file round trip: the page writes the world that intvelko describes in its state as a
world file; intvelko reads that file back to the same world.

The session, intvelko waiting at its prompt on a world: a program typed with an error shows the
message at its line, mended says so; EJECUTAR runs it as the terminal would (EJECUTANDO PROGRAMA
and the trace on the terminal, the same lines in the page's trace), the marked line moves, PAUSA
and PASO advance one statement, PARAR ends the run; the trace pane keeps the last 5000 lines;
GUARDAR writes the file, and asks before overwriting a file changed behind its back. A wall and a
line drawn in the world editor and saved are the world after a reload, and the robot driven at
the wall bumps into it. Screenshots at four sizes, each laid out with nothing out of reach and the
world the largest view.

usage: banco_navegador.py INTVELKO BUILD_FOLDER"""

import json
import math
import os
import re
import sys
import tempfile
import time
import urllib.request

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mundo_navegador import esperar  # noqa: E402
from panel_navegador import PLAZO, Terminal, navegador  # noqa: E402
from terminal_pty import SECUENCIAS  # noqa: E402

# Every element and every kind of sensor, with values other than the defaults.
MUNDO = """# todo
suelo 180 140
pared 10 10 100 12.5
pared 120 130 170 90
muro 140 20 20 30
muro 70 120 30 10
linea 2 20 60 160 60 160 120
linea 4.5 30 100 60 110
caja 60 30 10 12 masa=0.8
caja 100 100 8 8
meta 150 100 20 25
meta 5 120 15 15
inicio 40 80 45
robot largo=16 ancho=11 via=9 velocidad=25 masa=1.5
motor izquierda 2 IZQUIERDA
motor derecha 1 DERECHA
parachoques 1 delante_izquierda
parachoques 2 detras
parachoques 7 izquierda
sensor_linea 3 6.5 2.5
sensor_linea 4 -2 -3
obstaculo 6 25 8 0 30
"""
ESPERA = "REPITE(0) { ESPERA(10); }\n"  # a program that keeps the board up and moves nothing


def igual(a, b, ruta="mundo"):
    """Where two JSON values differ (numbers within a millionth), or None."""
    if isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool):
        return None if math.isclose(a, b, abs_tol=1e-6) else "%s: %r != %r" % (ruta, a, b)
    if isinstance(a, dict) and isinstance(b, dict):
        if a.keys() != b.keys():
            return "%s: keys %r != %r" % (ruta, sorted(a), sorted(b))
        return next((d for k in a for d in [igual(a[k], b[k], ruta + "." + k)] if d), None)
    if isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            return "%s: %d elements != %d" % (ruta, len(a), len(b))
        return next((d for i, (x, y) in enumerate(zip(a, b)) for d in [igual(x, y, "%s[%d]" % (ruta, i))] if d), None)
    return None if a == b else "%s: %r != %r" % (ruta, a, b)


class Banco:
    """intvelko with the panel on a world in its own folder, and a browser on its page."""

    def __init__(self, programa, carpeta, mundo, perfil, ancho=1366, alto=900):
        self.carpeta = carpeta
        with open(os.path.join(carpeta, "espera.vlk"), "w") as f:
            f.write(ESPERA)
        self.term = Terminal(programa, carpeta, "sim:panel,mundo=" + mundo, ["-com1", "espera.vlk"])
        self.driver = None
        try:
            self.direccion = self.term.esperar(
                r"Panel de la placa: (http://127\.0\.0\.1:\d+/\?t=[0-9a-f]{32})\r?\n").group(1)
            self.driver = navegador(perfil, ancho, alto)
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                        {"width": ancho, "height": alto, "deviceScaleFactor": 1, "mobile": False})
            self.driver.get(self.direccion)
            esperar("the world on the page", lambda: self.driver.execute_script("return !!(estado && estado.mundo)"))
        except BaseException:
            self.cerrar()
            raise

    def estado(self):
        """The state as the server sends it (the page's copy gains the page's own fields)."""
        puerto, ruta = re.match(r"http://127\.0\.0\.1:(\d+)/\?(t=.*)", self.direccion).groups()
        with urllib.request.urlopen("http://127.0.0.1:%s/estado?%s" % (puerto, ruta), timeout=PLAZO) as r:
            evento = b""
            for linea in r:
                if linea.startswith(b"event: "):
                    evento = linea[7:].strip()
                elif linea.startswith(b"data: {") and not evento:
                    return json.loads(linea[6:])
                elif not linea.strip():
                    evento = b""
        raise AssertionError("no state on the stream")

    def cerrar(self):
        if self.driver:
            self.driver.quit()
        self.term.cerrar()


def ida_y_vuelta(programa, carpeta):
    """The state's world written by the page and read again by intvelko: the same world."""
    with open(os.path.join(carpeta, "todo.mundo"), "w") as f:
        f.write(MUNDO)
    b = Banco(programa, carpeta, "todo.mundo", os.path.join(carpeta, "perfil-1"))
    try:
        antes = b.estado()["mundo"]
        texto = b.driver.execute_script("return mundo_a_texto(estado.mundo, estado)")
    finally:
        b.cerrar()
    for clave in ("paredes", "muros", "lineas", "cajas", "metas", "sensores"):
        assert len(antes[clave]) >= 2, "the world read lacks its %s: %r" % (clave, antes)
    with open(os.path.join(carpeta, "escrito.mundo"), "w") as f:
        f.write(texto)
    b = Banco(programa, carpeta, "escrito.mundo", os.path.join(carpeta, "perfil-2"))
    try:
        despues = b.estado()["mundo"]
    finally:
        b.cerrar()
    diferencia = igual(antes, despues)
    assert diferencia is None, "the world read back differs: %s\nthe text:\n%s" % (diferencia, texto)


SALA = "suelo 200 150\ninicio 50 75 0\nparachoques 1 delante\n"
CON_ERROR = "SALIDA(1,ON);\nSALDA(2,ON);\n"
BUCLE = "REPITE(0) {\n  SALIDA(1,ON);\n  ESPERA(3);\n  SALIDA(1,OFF);\n  ESPERA(3);\n}\n"
CHOQUE = "MOTOR(1,DERECHA); MOTOR(2,DERECHA);\nREPITE(0) { SI ENTRADA(1,ON) SALIDA(1,ON); }\n"


def escribir_en_el_editor(driver, texto):
    """Types `texto` into the editor in place of what it holds, as a user does."""
    area = driver.find_element(By.CSS_SELECTOR, "#editor .CodeMirror textarea")
    driver.execute_script("arguments[0].focus()", area)
    area.send_keys(Keys.CONTROL, "a")
    area.send_keys(Keys.DELETE)
    # CodeMirror indents after a brace by itself: each line goes in without its own indent.
    for linea in texto.split("\n"):
        area.send_keys(linea.lstrip())
        if linea is not texto.split("\n")[-1]:
            area.send_keys(Keys.ENTER)
    esperar("the editor holding the program",
            lambda: driver.execute_script("return editor_programa.getValue()").replace(" ", "") == texto.replace(" ", ""))


def pulsar(driver, id_):
    b = driver.find_element(By.ID, id_)
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", b)
    esperar("%s enabled" % id_, lambda: b.is_enabled() and b.is_displayed())
    b.click()


def responder(driver, nombre=None):
    """Answers the page's dialog: a name if it asks one, then its first choice."""
    esperar("a dialog", lambda: driver.execute_script("return document.getElementById('dialogo').open"))
    if nombre is not None:
        campo = driver.find_element(By.ID, "dialogo-nombre")
        campo.send_keys(Keys.CONTROL, "a")
        campo.send_keys(nombre)
    texto = driver.find_element(By.ID, "dialogo-texto").text
    driver.find_element(By.ID, "dialogo-si").click()
    esperar("the dialog closed", lambda: not driver.execute_script("return document.getElementById('dialogo').open"))
    return texto


def fase(driver):
    return driver.find_element(By.ID, "programa").get_attribute("data-fase")


def linea_marcada(driver):
    return int(driver.find_element(By.ID, "programa").get_attribute("data-linea") or 0)


def pantalla(term, desde=0):
    """What the terminal shows after byte `desde`, without its colour sequences."""
    return SECUENCIAS.sub(b"", term.crudo(desde)).decode("utf-8", "replace")


def lineas_de_traza(texto):
    return re.findall(r"Linea \d+: [^\r\n]*", texto)


def comprobacion(driver, term):
    """An error shows at its line in intvelko's words; mended, the page says it is right."""
    escribir_en_el_editor(driver, CON_ERROR)
    esperar("the error at line 2", lambda: driver.execute_script(
        "const w = document.querySelector('#editor .con-error');"
        "return w && w.querySelector('.CodeMirror-linenumber').textContent === '2' &&"
        "       w.querySelector('.aviso-error') && w.querySelector('.aviso-error').textContent") or None)
    aviso = driver.find_element(By.CSS_SELECTOR, "#editor .aviso-error").text
    assert aviso.startswith("Error en linea 2"), aviso
    assert driver.find_element(By.ID, "comprobacion").get_attribute("class") == "mal"
    escribir_en_el_editor(driver, BUCLE)
    esperar("the program said right", lambda: driver.find_element(By.ID, "comprobacion").get_attribute("class") == "bien")
    assert not driver.find_elements(By.CSS_SELECTOR, "#editor .aviso-error")


def ejecucion(driver, term, carpeta):
    """EJECUTAR as the terminal's prompt would; the trace on both; the marked line; PAUSA,
    PASO; PARAR."""
    assert fase(driver) == "prompt"
    desde = term.largo()
    pulsar(driver, "programa-ejecutar")
    responder(driver, "bucle")
    term.esperar(r"EJECUTANDO PROGRAMA", desde)
    term.esperar(r"Linea 4: SALIDA\(1,OFF\);", desde)
    with open(os.path.join(carpeta, "bucle.vlk")) as f:
        assert f.read().replace(" ", "") == BUCLE.replace(" ", ""), "EJECUTAR did not save the program first"
    esperar("the run's phase", lambda: fase(driver) == "ejecutando")
    assert driver.find_element(By.ID, "programa-ejecutar").get_attribute("disabled") is not None

    # The marked line follows the run.
    vistas = set()
    esperar("the marked line moving over the loop", lambda: vistas.add(linea_marcada(driver)) or {2, 4} <= vistas)

    # The page's trace: the terminal's lines, in the terminal's order.
    esperar("the page's trace", lambda: len(lineas_de_traza(driver.find_element(By.ID, "traza").text)) >= 6)
    pagina = lineas_de_traza(driver.find_element(By.ID, "traza").text)
    terminal = lineas_de_traza(pantalla(term, desde))
    assert pagina[:6] == terminal[:6], (pagina[:6], terminal[:6])
    colores = driver.execute_script(
        "return [...document.querySelectorAll('#traza div')].slice(-3).map(d => [...d.children].map(s => s.className))")
    assert all(c and all(re.fullmatch(r"c\d+", x) for x in c) for c in colores), colores

    # PAUSA holds the run; each PASO runs one statement and stops at the next of the loop
    # (lines 2 to 5), a SALIDA's trace line on the terminal.
    pulsar(driver, "programa-pausa")
    esperar("the pause", lambda: fase(driver) == "pausa")
    siguiente = {2: 3, 3: 4, 4: 5, 5: 2}
    for _ in range(4):
        antes = linea_marcada(driver)
        assert antes in siguiente, "paused at line %d" % antes
        desde_paso = term.largo()
        pulsar(driver, "programa-paso")
        esperar("PASO from line %d to line %d" % (antes, siguiente[antes]),
                lambda: linea_marcada(driver) == siguiente[antes])
        if antes in (2, 4):
            term.esperar(r"Linea %d: SALIDA\(1,O(N|FF)\);" % antes, desde_paso)
        esperar("paused again after PASO", lambda: fase(driver) == "pausa")
    assert len(lineas_de_traza(pantalla(term, desde_paso))) <= 1, "PASO ran on: " + pantalla(term, desde_paso)
    pulsar(driver, "programa-parar")
    term.esperar(r"Programa interrumpido por usuario", desde)
    term.esperar(r"Programa a ejecutar\?", term.largo() - 200)
    esperar("the prompt again", lambda: fase(driver) == "prompt")
    esperar("the mark gone", lambda: linea_marcada(driver) == 0)


def traza_acotada(driver):
    """The trace pane keeps the last 5000 lines: 6000 more lines on the stream after the
    newest leave lines 1001 to 6000 of them, in order."""
    n = driver.execute_script("return estado.sesion.traza")
    driver.execute_script(
        "for (let i = 1; i <= 6000; i++)"
        "  traza_llegada(JSON.stringify({n: arguments[0] + i, partes: [{c: 14, t: 'Linea 1: '}, {c: 7, t: 'N' + i}]}));", n)
    lineas = driver.execute_script("return [...document.querySelectorAll('#traza > div')].map(d => d.textContent)")
    assert len(lineas) == 5000, len(lineas)
    assert lineas[0] == "Linea 1: N1001" and lineas[-1] == "Linea 1: N6000", (lineas[0], lineas[-1])


def guardado(driver, carpeta):
    """GUARDAR writes the file back; a file changed behind the page's back is not
    overwritten without a question."""
    escribir_en_el_editor(driver, BUCLE.replace("ESPERA(3)", "ESPERA(5)"))
    pulsar(driver, "programa-guardar")
    ruta = os.path.join(carpeta, "bucle.vlk")
    esperar("the file written", lambda: "ESPERA(5)" in open(ruta).read())
    with open(ruta, "w") as f:
        f.write("SALIDA(8,ON);\n")  # as another tab or an editor would
    escribir_en_el_editor(driver, BUCLE.replace("ESPERA(3)", "ESPERA(7)"))
    pulsar(driver, "programa-guardar")
    pregunta = responder(driver)
    assert "cambiado" in pregunta, pregunta
    esperar("the file overwritten once asked", lambda: "ESPERA(7)" in open(ruta).read())


def mundo_dibujado(driver, term, carpeta, direccion):
    """A wall and a line drawn and saved are the world after a reload; the robot bumps the wall."""
    pulsar(driver, "mundo-editar")
    # Where a world point shows, the drawing scrolled into the window first.
    plano = lambda x, y: driver.execute_script(
        "document.getElementById('plano').scrollIntoView({block: 'center'});"
        "const p = new DOMPoint(arguments[0], arguments[1]).matrixTransform("
        "document.getElementById('plano-suelo').getScreenCTM()); return [p.x, p.y];", x, y)
    pulsar(driver, "mundo-h-pared")
    arrastrar_a(driver, plano(120, 20), plano(120, 130))
    pulsar(driver, "mundo-h-linea")
    for p in ((20, 40), (100, 40), (100, 120)):
        tocar(driver, plano(*p))
    pulsar(driver, "mundo-terminar-linea")
    elementos = json.loads(driver.find_element(By.ID, "plano").get_attribute("data-elementos"))
    assert elementos["paredes"] == 1 and elementos["lineas"] == 1, elementos
    pulsar(driver, "mundo-guardar")
    responder(driver, "dibujado")
    try:
        esperar("the editor closed", lambda: not driver.find_element(By.ID, "editor-mundo").is_displayed())
    except AssertionError as e:
        raise AssertionError("%s; the page says %r" % (e, driver.find_element(By.ID, "aviso-mundo").text)) from None
    with open(os.path.join(carpeta, "dibujado.mundo")) as f:
        escrito = f.read()
    paredes = [[float(v) for v in l.split()[1:]] for l in escrito.splitlines() if l.startswith("pared ")]
    assert len(paredes) == 1 and all(abs(a - b) < 1.5 for a, b in zip(paredes[0], (120, 20, 120, 130))), escrito

    driver.get(direccion)
    esperar("the drawn world after a reload", lambda: driver.execute_script(
        "return estado && estado.mundo && estado.mundo.paredes.length === 1 && estado.mundo.lineas.length === 1"))
    m = driver.execute_script("return estado.mundo")
    x1, y1, x2, y2 = m["paredes"][0]
    assert abs(x1 - 120) < 1.5 and abs(x2 - 120) < 1.5 and abs(y1 - 20) < 1.5 and abs(y2 - 130) < 1.5, m["paredes"]
    assert [[round(x), round(y)] for x, y in m["lineas"][0]["puntos"]] == [[20, 40], [100, 40], [100, 120]], m["lineas"]

    # Driven straight at it, the robot's front bumper touches the wall.
    esperar("the prompt", lambda: fase(driver) == "prompt")
    desde = term.largo()
    escribir_en_el_editor(driver, CHOQUE)
    pulsar(driver, "programa-ejecutar")
    responder(driver, "choque")
    term.esperar(r"Linea 2: SALIDA\(1,ON\);", desde)
    x = driver.execute_script("return estado.robot.x")
    largo = (m.get("robot") or m.get("robot_forma"))["largo"]
    assert 120 - largo / 2 - 3 < x < 120, x
    pulsar(driver, "programa-parar")
    term.esperar(r"Programa a ejecutar\?", desde)


def arrastrar_a(driver, a, b, pasos=6):
    ac = ActionChains(driver, duration=20)
    ac.w3c_actions.pointer_action.move_to_location(int(a[0]), int(a[1]))
    ac.w3c_actions.pointer_action.pointer_down()
    for k in range(1, pasos + 1):
        ac.w3c_actions.pointer_action.move_to_location(int(a[0] + (b[0] - a[0]) * k / pasos),
                                                       int(a[1] + (b[1] - a[1]) * k / pasos))
    ac.w3c_actions.pointer_action.pointer_up()
    ac.perform()


def tocar(driver, a):
    ac = ActionChains(driver, duration=20)
    ac.w3c_actions.pointer_action.move_to_location(int(a[0]), int(a[1]))
    ac.w3c_actions.pointer_action.click()
    ac.perform()
    time.sleep(0.35)  # apart, or two clicks make a double click, which ends the line


FUERA = """
    const ancho = document.documentElement.scrollWidth, alto = document.documentElement.scrollHeight;
    const fuera = [];
    // What shows of a box: the part inside every ancestor that clips (the editor's scroller
    // reaches past its frame, hidden).
    const visible = (e) => {
        const c = e.getBoundingClientRect();
        let [l, t, r, b] = [c.left, c.top, c.right, c.bottom];
        for (let a = e.parentElement; a && a !== document.body; a = a.parentElement)
            if (getComputedStyle(a).overflow !== 'visible') {
                const k = a.getBoundingClientRect();
                [l, t, r, b] = [Math.max(l, k.left), Math.max(t, k.top), Math.min(r, k.right), Math.min(b, k.bottom)];
            }
        return { left: l, top: t, right: r, bottom: b, width: r - l, height: b - t };
    };
    for (const e of document.querySelectorAll('#placa *, #vista-mundo *, #programa *')) {
        const c = visible(e);
        // The editor's own input field is a hidden 1-pixel box that follows the caret.
        if (c.width <= 0 || c.height <= 0 || e.matches('.CodeMirror textarea')) continue;
        const x0 = c.left + scrollX, y0 = c.top + scrollY, x1 = c.right + scrollX, y1 = c.bottom + scrollY;
        if (x0 < -0.5 || y0 < -0.5 || x1 > ancho + 0.5 || y1 > alto + 0.5)
            fuera.push([e.id || e.className.baseVal || e.className || e.tagName, Math.round(x0), Math.round(y0)]);
    }
    const area = (id) => { const c = document.getElementById(id).getBoundingClientRect(); return c.width * c.height; };
    return { fuera: fuera.slice(0, 5), mapa: area('mapa'), placa: area('placa'), editor: area('editor'),
             letra: Math.min(...[...document.querySelectorAll('#placa .rotulo, #placa .palabra, #programa .CodeMirror-line')]
                 .filter(e => e.getClientRects().length).map(e => parseFloat(getComputedStyle(e).fontSize) || 99)) };"""


def disposicion(driver, salida):
    """At each size, nothing out of reach, the text readable, and with a world the world the
    largest view; the folded board opens on a click and folds again."""
    for ancho, alto in ((1366, 900), (1024, 768), (800, 1000), (400, 800)):
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": ancho, "height": alto, "deviceScaleFactor": 1, "mobile": False})
        esperar("a %d px viewport" % ancho, lambda: driver.execute_script("return innerWidth") == ancho)
        driver.execute_script("scrollTo(0, 0)")
        time.sleep(0.3)  # the layout and the editor settle for the picture
        r = driver.execute_script(FUERA)
        assert not r["fuera"], "at %dx%d out of reach: %r" % (ancho, alto, r["fuera"])
        # In a phone's width every view is as wide as the window, one under another.
        assert ancho < 800 or r["mapa"] > r["placa"] and r["mapa"] > r["editor"], \
            "at %dx%d the world is not the largest: %r" % (ancho, alto, r)
        assert r["letra"] >= 12, "at %dx%d a text of %.1f px" % (ancho, alto, r["letra"])
        driver.save_screenshot(os.path.join(salida, "banco_%dx%d.png" % (ancho, alto)))
    placa = driver.find_element(By.ID, "placa")
    assert "plegada" in placa.get_attribute("class")
    pulsar(driver, "placa-plegar")
    esperar("the board opened", lambda: "plegada" not in placa.get_attribute("class"))
    assert driver.find_element(By.ID, "zona-alimentacion").is_displayed()
    pulsar(driver, "placa-plegar")
    esperar("the board folded", lambda: "plegada" in placa.get_attribute("class"))
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 1366, "height": 900, "deviceScaleFactor": 1, "mobile": False})


def sesion(programa, carpeta, salida):
    """intvelko at its prompt on a world of its own, the page on it."""
    entorno = os.path.join(carpeta, "sesion")
    os.mkdir(entorno)
    with open(os.path.join(entorno, "sala.mundo"), "w") as f:
        f.write(SALA)
    term = Terminal(programa, entorno, "sim:panel,mundo=sala.mundo", ["-com1"])
    driver = None
    try:
        direccion = term.esperar(r"Panel de la placa: (http://127\.0\.0\.1:\d+/\?t=[0-9a-f]{32})\r?\n").group(1)
        term.esperar(r"Programa a ejecutar\?")
        driver = navegador(os.path.join(carpeta, "perfil-sesion"))
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 1366, "height": 900, "deviceScaleFactor": 1, "mobile": False})
        driver.get(direccion)
        esperar("the program pane", lambda: driver.find_element(By.ID, "programa").is_displayed())
        esperar("the prompt", lambda: fase(driver) == "prompt")
        disposicion(driver, salida)
        comprobacion(driver, term)
        ejecucion(driver, term, entorno)
        traza_acotada(driver)
        guardado(driver, entorno)
        mundo_dibujado(driver, term, entorno, direccion)
        term.escribir("\r")
        estado = term.terminar(PLAZO)
        assert estado == 0, "intvelko did not end with status 0: %r" % estado
    finally:
        if driver:
            driver.quit()
        term.cerrar()


def main():
    programa, salida = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as carpeta:
        ida_y_vuelta(programa, carpeta)
        sesion(programa, carpeta, salida)
    print("workbench in the browser: the world written as a file and read back the same; a program checked, run, "
          "paused, stepped, stopped and saved from the page; a world drawn, saved, reloaded and bumped into; laid out "
          "at four sizes")


if __name__ == "__main__":
    main()
