// For the board-link tests: a scripted stand-in for the board on a test line. It
// answers the reset with a BREAK, plays the bootstrap download (echoing each byte,
// or failing as told) and then the server's command protocol over a 64 KB memory.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "link/linea_prueba.h"

struct placa_prueba {
  enum modo_placa { m_apagada, m_firmware, m_descarga, m_servidor, m_ajeno } modo = m_apagada;

  // How the scripted board misbehaves.
  bool encendida = true;
  bool sin_eco = false;          // the download never echoes
  int eco_erroneo = -1;          // the download entry whose echo comes back wrong
  std::uint8_t respuesta_vivo = 0x4A;
  int respuestas_lectura = -1;   // answer only this many bytes of the next read (-1: all)
  int byte_de_mas = -1;          // a stray byte beside the reply of the next read (-1: none)
  bool de_mas_detras = false;    // behind the reply rather than ahead of it
  std::chrono::milliseconds de_mas_separacion{};  // how far from the reply
  bool eco_eeprom_erroneo = false;
  int celda_gastada = -1;        // an address that an EEPROM write echoes but leaves unchanged

  std::array<std::uint8_t, 65536> memoria{};
  std::vector<std::uint8_t> cargado;  // what the download brought
  int byte_arranque = -1;             // 0x00 or 0x55 after a reset

  void conectar(control_linea& c) {
    c.fijar_guion([this](control_linea& ctl, const evento_prueba& e) { suceso(ctl, e); });
  }

 private:
  void suceso(control_linea& c, const evento_prueba& e) {
    std::lock_guard<std::mutex> l(m_);
    if (e.tipo == evento_prueba::e_dtr) {
      if (e.valor == 1) {
        dtr_alto_ = true;
      } else if (dtr_alto_) {
        dtr_alto_ = false;
        if (encendida) {
          modo = m_firmware;
          c.entregar_break();
        }
      }
      return;
    }
    if (e.tipo != evento_prueba::e_byte || !encendida) return;
    auto b = static_cast<std::uint8_t>(e.valor);
    switch (modo) {
      case m_firmware:
        if (b == 0xFF) {
          modo = m_descarga;
          cargado.clear();
        } else if (b == 0x00 || b == 0x55) {
          byte_arranque = b;
          modo = m_ajeno;
        }
        break;
      case m_descarga: {
        int i = static_cast<int>(cargado.size());
        cargado.push_back(b);
        if (!sin_eco) c.entregar({static_cast<std::uint8_t>(i == eco_erroneo ? b ^ 0x01 : b)});
        if (cargado.size() == 256) modo = m_servidor;
        break;
      }
      case m_servidor:
        servidor(c, b);
        break;
      default:
        break;
    }
  }

  // The server's command loop, one received byte at a time.
  void servidor(control_linea& c, std::uint8_t b) {
    if (orden_ == 0) {
      orden_ = b;
      args_.clear();
      switch (b) {
        case 0x44:
          c.entregar({respuesta_vivo});
          orden_ = 0;
          break;
        case 0x41: case 0x42: case 0x43: case 0x45:
          break;
        default:
          orden_ = 0;  // no answer
      }
      return;
    }
    if (args_.size() < (orden_ == 0x43 ? 2u : 4u)) {
      args_.push_back(b);
      if (orden_ == 0x43 && args_.size() == 2) {
        if ((args_[0] | args_[1] << 8) != 0x0012) modo = m_ajeno;
        orden_ = 0;
        return;
      }
      if (args_.size() == 4) {
        dir_ = static_cast<std::uint16_t>(args_[0] | args_[1] << 8);
        tam_ = static_cast<std::uint16_t>(args_[2] | args_[3] << 8);
        if (orden_ == 0x41) {
          std::vector<std::uint8_t> v;
          for (std::uint16_t i = 0; i < tam_ && static_cast<int>(i) != respuestas_lectura; ++i)
            v.push_back(memoria[static_cast<std::uint16_t>(dir_ + i)]);
          respuestas_lectura = -1;
          if (byte_de_mas >= 0 && !de_mas_detras) c.entregar({static_cast<std::uint8_t>(byte_de_mas)});
          c.entregar(v, byte_de_mas >= 0 && !de_mas_detras ? de_mas_separacion : std::chrono::milliseconds{});
          if (byte_de_mas >= 0 && de_mas_detras) c.entregar({static_cast<std::uint8_t>(byte_de_mas)}, de_mas_separacion);
          byte_de_mas = -1;
          orden_ = 0;
        } else if (tam_ == 0) {
          orden_ = 0;
        }
      }
      return;
    }
    if (orden_ != 0x45 || dir_ != celda_gastada) memoria[dir_] = b;
    ++dir_;
    if (orden_ == 0x45) c.entregar({static_cast<std::uint8_t>(eco_eeprom_erroneo ? b ^ 0x80 : b)});
    if (--tam_ == 0) orden_ = 0;
  }

  std::mutex m_;
  bool dtr_alto_ = false;
  std::uint8_t orden_ = 0;
  std::vector<std::uint8_t> args_;
  std::uint16_t dir_ = 0;
  std::uint16_t tam_ = 0;
};
