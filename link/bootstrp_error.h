// Inside BOOTSTRP: the module's error number, shared by the download and the S19 load.
#pragma once

#include <cstdint>

void fijar_nerror_bootstrp(std::int16_t codigo);
