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

  Imagen img = Imagen::Abrir(datos);
  if (jpeg) {
    switch (Imagen::OrientacionExif(datos)) {
      case 3: img = img.Girar(180); break;
      case 6: img = img.Girar(-90); break;  // a quarter turn clockwise
      case 8: img = img.Girar(90); break;   // counter-clockwise
      default: break;  // 1, the mirrored values and anything else: as stored
    }
  }
  const int32_t m = img.W() > img.H() ? img.W() : img.H();
  if (m > 1600) img = img.Escalar(Round((img.W() * 1600.0) / m));
  FijarImagen(std::move(img));
}

}  // namespace omr
