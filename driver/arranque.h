// Board start-up: makes sure the server program runs on the board, loading it
// through the bootstrap loader with a progress bar when it does not answer.
#pragma once

int inicializar_velko();
void carga();
