#!/usr/bin/env python3
"""The workbench in a real headless Chromium, end to end with intvelko running.

The world file round trip: the page writes the world that intvelko describes in its state as a
world file; intvelko reads that file back to the same world.

usage: banco_navegador.py INTVELKO BUILD_FOLDER"""

import json
import math
import os
import re
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mundo_navegador import TerminalMundo, esperar  # noqa: E402
from panel_navegador import PLAZO, navegador  # noqa: E402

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
        self.term = TerminalMundo(programa, carpeta, "sim:panel,mundo=" + mundo, ["-com1", "espera.vlk"])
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


def main():
    programa = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as carpeta:
        ida_y_vuelta(programa, carpeta)
    print("workbench in the browser: the world written as a file and read back the same")


if __name__ == "__main__":
    main()
