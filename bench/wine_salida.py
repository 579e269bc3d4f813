#!/usr/bin/env python3
"""SALIDA statements a second on the simulated board: the Windows intvelko.exe under
wine against the Linux intvelko, in one run, rounds taken in turn so that the machine's
load weighs on both alike. Each rate is timed on the program's own output, from the
run's start ("EJECUTANDO PROGRAMA") to its end ("Programa terminado"), so that wine's
start-up is left out.

    wine_salida.py LINUX_BUILD WINDOWS_BUILD SOURCES [STATEMENTS] [ROUNDS]"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

LINUX, WINDOWS, FUENTES = (os.path.abspath(a) for a in sys.argv[1:4])
SENTENCIAS = int(sys.argv[4]) if len(sys.argv) > 4 else 600
RONDAS = int(sys.argv[5]) if len(sys.argv) > 5 else 3
WINE_SH = os.path.join(FUENTES, "tests", "windows", "wine.sh")


def ritmo(orden, carpeta):
    """SALIDA statements a second of one run."""
    env = dict(os.environ, INTVELKO_COM1="sim:cargada", NO_COLOR="1")
    p = subprocess.Popen(orden + ["-com1", "salidas.vlk"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, cwd=carpeta, env=env)
    visto = b""
    inicio = fin = None
    while fin is None:
        trozo = os.read(p.stdout.fileno(), 65536)
        if not trozo:
            break
        visto += trozo
        if inicio is None and b"EJECUTANDO PROGRAMA" in visto:
            inicio = time.monotonic()
        if b"Programa terminado" in visto:
            fin = time.monotonic()
    p.communicate(b"\n", timeout=120)
    if inicio is None or fin is None:
        raise SystemExit("the run did not finish: %r" % visto[-300:])
    return SENTENCIAS / (fin - inicio)


def main():
    with tempfile.TemporaryDirectory(prefix="intvelko-bench-") as carpeta:
        with open(os.path.join(carpeta, "salidas.vlk"), "w") as f:
            f.write("REPITE(%d) { SALIDA(1,ON); SALIDA(1,OFF); }\n" % (SENTENCIAS // 2))
        linux, wine = [], []
        ritmo([WINE_SH, os.path.join(WINDOWS, "wine"), os.path.join(WINDOWS, "intvelko.exe")], carpeta)  # warm-up
        for _ in range(RONDAS):
            linux.append(ritmo([os.path.join(LINUX, "intvelko")], carpeta))
            wine.append(ritmo([WINE_SH, os.path.join(WINDOWS, "wine"), os.path.join(WINDOWS, "intvelko.exe")],
                              carpeta))
        l, w = statistics.median(linux), statistics.median(wine)
        print("SALIDA statements under wine: %.1f a second, Linux %.1f; ratio %.3f to Linux's (goal 0.98 or better)"
              % (w, l, w / l))


if __name__ == "__main__":
    main()
