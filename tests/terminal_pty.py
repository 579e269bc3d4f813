"""A program on a pseudo-terminal that becomes its controlling terminal, its keyboard:
what it writes is read all the time (a full pseudo-terminal would stop it mid-run while
a test looks elsewhere) and kept as bytes; a test waits on what the screen shows, never
on time. Used by the end-to-end tests of tests/ and of tests/windows/."""

import os
import pty
import re
import signal
import threading
import time

PLAZO = 60  # seconds a wait may take: generous, the suite runs many things at once

# Colour and cursor sequences: what a screen shows carries none of them.
SECUENCIAS = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][0-9A-Za-z]|\x1b[=>]")


class TerminalPty:
    def __init__(self, argv, carpeta, entorno, plazo=PLAZO):
        self.plazo = plazo
        self.pid, self.maestro = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(carpeta)
                os.execve(argv[0], argv, entorno)
            finally:
                os._exit(127)
        self.cerrojo = threading.Lock()
        self.datos = b""
        self.lector = threading.Thread(target=self._leer, daemon=True)
        self.lector.start()

    def _leer(self):
        while True:
            try:
                trozo = os.read(self.maestro, 65536)
            except OSError:
                return
            if not trozo:
                return
            with self.cerrojo:
                self.datos += trozo

    def crudo(self, desde=0):
        """The bytes the terminal received, from position `desde` on."""
        with self.cerrojo:
            return self.datos[desde:]

    def largo(self):
        with self.cerrojo:
            return len(self.datos)

    def esperar(self, prueba, desde=0, que=None):
        """Waits until `prueba` gives something true for the bytes after `desde`; that."""
        fin = time.monotonic() + self.plazo
        while time.monotonic() < fin:
            r = prueba(self.crudo(desde))
            if r:
                return r
            time.sleep(0.05)
        raise AssertionError("never saw %s on the terminal; it shows:\n%r" % (que or "it", self.crudo(desde)[-2000:]))

    def escribir(self, teclas):
        os.write(self.maestro, teclas.encode() if isinstance(teclas, str) else teclas)

    def terminar(self, plazo=None):
        """The program's exit status, or None when it still runs after `plazo` seconds."""
        fin = time.monotonic() + (self.plazo if plazo is None else plazo)
        while time.monotonic() < fin:
            pid, estado = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.pid = 0
                self.lector.join(timeout=5)
                return os.waitstatus_to_exitcode(estado)
            time.sleep(0.1)
        return None

    def cerrar(self):
        if self.pid:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            self.pid = 0
        os.close(self.maestro)
        self.lector.join(timeout=5)
