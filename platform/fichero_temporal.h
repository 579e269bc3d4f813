// Files and folders of the program's own in the system's temporary folder, each under
// a new name that no other program holds. Removing them is the caller's
// (std::filesystem::remove, remove_all).
#pragma once

#include <string>
#include <string_view>

// A new file named `prefijo`, six random characters and `sufijo`, holding `contenido`
// byte for byte: true and its path in `ruta`, or false and "path: reason" in `error`.
bool crear_fichero_temporal(const std::string& prefijo, const std::string& sufijo, std::string_view contenido,
                            std::string& ruta, std::string& error);

// A new folder named `prefijo` and six random characters: true and its path in `ruta`.
bool crear_carpeta_temporal(const std::string& prefijo, std::string& ruta);
