#include "apoyo/lanzar.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

std::string leer_todo(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

resultado lanzar(const std::filesystem::path& dir, std::vector<std::string> args,
                 const std::vector<std::string>& entorno) {
  const std::filesystem::path out = dir / "stdout", err = dir / "stderr";
  const auto nombre = [](const std::string& v) { return v.substr(0, v.find('=')); };
  std::vector<std::string> variables(entorno);
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    bool dada = false;
    for (const std::string& d : entorno) dada = dada || nombre(d) == nombre(v);
    if (!dada) variables.push_back(v);
  }
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t acc;
  posix_spawn_file_actions_init(&acc);
  posix_spawn_file_actions_addopen(&acc, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&acc, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&acc, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid;
  resultado r;
  if (posix_spawnp(&pid, argv[0], &acc, nullptr, argv.data(), envp.data()) == 0) {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    r.estado = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  posix_spawn_file_actions_destroy(&acc);
  r.salida = leer_todo(out);
  r.errores = leer_todo(err);
  return r;
}
