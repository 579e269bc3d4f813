// Inside the Windows platform side: what the console's control handler calls, in a
// thread of its own while the program may be writing, to give the console back.
#pragma once

// The console's own colour, output mode and code page, without touching the stream
// (whose lock the program may hold).
void consola_devolver_urgente() noexcept;
