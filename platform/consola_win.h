// Inside the Windows platform side: what the keyboard's exit paths call to give the
// console back as it was found.
#pragma once

// The normal colour again if another one is set, the console's output mode and code
// page as they were. Safe from the console's control handler.
void consola_devolver() noexcept;
