#include <cmath>

#include "omr/engine/OmrReader.h"

namespace omr {

const std::array<std::array<int32_t, 2>, 8> OmrReader::vecinos = {{
    {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1},
}};

// Computed, not typed in: the ring and paper samplers depend on these exact doubles.
const std::array<Point, 16> OmrReader::direcciones = [] {
  std::array<Point, 16> d{};
  for (int32_t i = 0; i < 16; ++i) {
    const double a = (i * 6.283185307179586) * 0.0625;
    d[static_cast<size_t>(i)] = Point{std::cos(a), std::sin(a)};
  }
  return d;
}();

OmrReader::OmrReader() : imagen(1, 1) {}

void OmrReader::FijarCanal(const std::string& canal) {
  canalDropout = canal;
  canalShift_ = canal == "red" ? 16 : canal == "green" ? 8 : canal == "blue" ? 0 : -1;
}

void OmrReader::Cargar(std::span<const uint8_t> datos) {
  const size_t n = datos.size();
  const bool jpeg = n > 3 && datos[0] == 0xFF && datos[1] == 0xD8;
  const bool png = n > 8 && datos[0] == 0x89 && datos[1] == 0x50 && datos[2] == 0x4E && datos[3] == 0x47;
  if (!jpeg && !png)
    throw OmrException(n == 0 ? "El archivo no es una imagen válida." : "Formato no soportado (usa JPG o PNG).");

  // The EXIF read never fails, so reading it before decoding keeps the order of failures.
  int32_t giro = 0;
  if (jpeg) {
    switch (Imagen::OrientacionExif(datos)) {
      case 3: giro = 180; break;
      case 6: giro = -90; break;  // a quarter turn clockwise
      case 8: giro = 90; break;   // counter-clockwise
      default: break;  // 1, the mirrored values and anything else: as stored
    }
  }
  FijarImagen(Imagen::AbrirReducida(datos, giro, 1600));
}

}  // namespace omr
