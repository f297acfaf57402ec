#pragma once
// Transforms that turn a clean painted scan into something like a photo or a poor scan. Each
// returns a new sheet whose truth points (registration marks, bubble centres) follow the
// pixels; all of them are deterministic, the random ones for a given seed.
#include <array>
#include <cstdint>

#include "tests/support/Pintor.h"

namespace omr::pintor {

inline constexpr uint32_t kPapel = 0xFFFFFF;

// A w x h image of one colour, the blank sheet that engine tests draw on.
Imagen Lisa(int32_t w, int32_t h, uint32_t color = kPapel);

// Turn by a small angle about the image centre, clockwise as seen for positive degrees; same
// size, uncovered pixels take `fondo`.
Hoja Rotar(const Hoja& h, double grados, uint32_t fondo = kPapel);
// Perspective that sends the image corners (0, 0), (W-1, 0), (W-1, H-1), (0, H-1) to `destino`.
Hoja Perspectiva(const Hoja& h, const std::array<Point, 4>& destino, uint32_t fondo = kPapel);
// Keystone: the top edge shortened by the fraction k (negative: the bottom edge), centred.
Hoja Trapecio(const Hoja& h, double k, uint32_t fondo = kPapel);
// Resample by the factor f (bilinear; area-averaged when shrinking), size rounded.
Hoja Escalar(const Hoja& h, double f);
// Quarter turns of the pixels by Imagen::Girar (90 counter-clockwise); adds to Hoja::giro.
Hoja Girar(const Hoja& h, int32_t grados);
// Gaussian blur, separable, edges clamped.
Hoja Desenfocar(const Hoja& h, double sigma);
// Gaussian noise of deviation sigma (levels), independent per channel.
Hoja Ruido(const Hoja& h, double sigma, uint64_t semilla);
// Light falling off linearly across the sheet: full at one side, 1 - fuerza at the other,
// along the direction `grados` (0: darker to the right, 90: darker downward).
Hoja Iluminacion(const Hoja& h, double fuerza, double grados);
// Paper tint: every channel scaled by the tint's (white becomes the tint, black stays black).
Hoja Tenir(const Hoja& h, uint32_t tinte);

// One set of photo defects, applied in a fixed order by Fotografiar.
struct Foto {
  uint32_t tinte = kPapel;
  double luz = 0, luzGrados = 0;
  double trapecio = 0;
  double rotacion = 0;
  double escala = 1;
  double desenfoque = 0;
  double ruido = 0;
  uint64_t semilla = 1;
};
// Defects drawn from a seed; `intensidad` 1 is a fair phone photo, 0 none.
Foto FotoAlAzar(uint64_t semilla, double intensidad = 1);
// Tint, light, keystone, rotation, scale, blur, noise.
Hoja Fotografiar(const Hoja& h, const Foto& f);

}  // namespace omr::pintor
