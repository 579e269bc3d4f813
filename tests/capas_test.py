#!/usr/bin/env python3
"""The layer check (.ci/capas) on small trees of its own: each case one include, and
whether the check lets it through."""
import os
import subprocess
import sys
import tempfile

capas = sys.argv[1]
LINEA = "- Layers: `platform` < `apoyo` < `lang`, `s19` < `sim` < `programas`, `tests`.\n"

# (what the case shows, file, what it includes, passes)
CASOS = [
    ("a lower folder", "sim/placa.cpp", "lang/ast.h", True),
    ("its own folder", "sim/placa.cpp", "sim/cpu.h", True),
    ("a higher folder", "lang/ast.cpp", "sim/cpu.h", False),
    ("the top from the bottom", "platform/reloj.cpp", "programas/main.h", False),
    ("a folder of the same step", "lang/ast.cpp", "s19/s19.h", False),
    ("a higher folder, from a test", "lang/ast_test.cpp", "sim/cpu.h", False),
    ("the test support from a test", "platform/reloj_test.cpp", "apoyo/temporal.h", True),
    ("the test support from a test helper", "sim/cpu_prueba.h", "apoyo/temporal.h", True),
    ("the test support from the end-to-end tests", "tests/terminal.h", "apoyo/temporal.h", True),
    ("the test support from code", "sim/placa.cpp", "apoyo/temporal.h", False),
    ("a folder missing from the line", "sim/placa.cpp", "nueva/cosa.h", False),
]


def comprobar(fichero, incluido, otros=()):
    with tempfile.TemporaryDirectory() as raiz:
        with open(os.path.join(raiz, "README.md"), "w") as f:
            f.write("# x\n\n## Development\n\n" + LINEA)
        for ruta, texto in [(incluido, "#pragma once\n"), (fichero, f'#include "{incluido}"\n'), *otros]:
            os.makedirs(os.path.join(raiz, os.path.dirname(ruta)), exist_ok=True)
            with open(os.path.join(raiz, ruta), "w") as f:
                f.write(texto)
        r = subprocess.run([capas, raiz], capture_output=True, text=True)
        return r.returncode, r.stdout


fallos = 0
for que, fichero, incluido, pasa in CASOS:
    rc, salida = comprobar(fichero, incluido)
    if (rc == 0) != pasa or (not pasa and fichero not in salida and "nueva/" not in salida):
        print(f"FAIL {que}: {fichero} -> {incluido}: exit {rc}\n{salida}")
        fallos += 1
# A folder of sources that the line does not place at all.
rc, salida = comprobar("sim/placa.cpp", "lang/ast.h", [("suelta/x.cpp", "int x;\n")])
if rc == 0 or "suelta/" not in salida:
    print(f"FAIL a folder missing from the line: exit {rc}\n{salida}")
    fallos += 1
# Two folders that include each other are named as such.
rc, salida = comprobar("sim/placa.cpp", "lang/ast.h", [("lang/ast.cpp", '#include "sim/placa.h"\n')])
if rc == 0 or "lang/ and sim/ include each other" not in salida:
    print(f"FAIL two folders that include each other: exit {rc}\n{salida}")
    fallos += 1
sys.exit(1 if fallos else 0)
