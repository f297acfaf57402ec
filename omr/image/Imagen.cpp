#include "omr/image/Imagen.h"

#include <limits>
#include <vector>

#include "omr/image/Decodificador.h"
#include "omr/json/Failure.h"
#include "omr/model/Records.h"
#include "omr/model/Rounding.h"

namespace omr {

namespace {
constexpr int64_t kTopePixeles = 50'000'000;
constexpr const char* kNoEsImagen = "El archivo no es una imagen válida.";
constexpr const char* kDemasiadoGrande = "La imagen es demasiado grande. Escanéala a 300 DPI.";
}  // namespace

Imagen::Imagen(int32_t w, int32_t h) : w_(w), h_(h) {
  if (w < 0 || h < 0) Fail(FailureKind::Argument, "Image size must not be negative.");
  px_ = std::make_shared<int32_t[]>(static_cast<size_t>(w) * static_cast<size_t>(h));
}

Imagen Imagen::Abrir(std::span<const uint8_t> datos) {
  if (datos.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw OmrException(kNoEsImagen);
  // The header's size is checked before any pixel is allocated, so a small file that
  // declares a huge image is refused at once.
  if (auto t = LeerTamano(datos); t && t->w * t->h > kTopePixeles) throw OmrException(kDemasiadoGrande);

  auto rgb = DecodificarRgb(datos);
  if (!rgb) throw OmrException(kNoEsImagen);
  const int64_t n = static_cast<int64_t>(rgb->w) * rgb->h;
  if (n > kTopePixeles) throw OmrException(kDemasiadoGrande);

  Imagen img(rgb->w, rgb->h);
  int32_t* px = img.PixelesMut();
  const uint8_t* s = rgb->rgb.get();
  for (int64_t i = 0; i < n; ++i, s += 3) px[i] = (s[0] << 16) | (s[1] << 8) | s[2];
  return img;
}

Imagen Imagen::Girar(int32_t grados) const {
  int32_t g = grados % 360;
  if (g < 0) g += 360;
  if (g == 0) return *this;
  if (g != 90 && g != 180 && g != 270) Fail(FailureKind::Argument, "Solo giros de 90 en 90.");

  const int32_t W = w_, H = h_;
  const int32_t* src = px_.get();
  auto fuente = [&](int32_t x, int32_t y) { return src[static_cast<size_t>(x) + static_cast<size_t>(y) * W]; };
  Imagen r = g == 180 ? Imagen(W, H) : Imagen(H, W);
  int32_t* dst = r.PixelesMut();
  const int32_t rw = r.w_, rh = r.h_;
  // One pass over the destination; each pixel fetches its source.
  if (g == 180) {
    for (int32_t y = 0; y < rh; ++y) {
      int32_t* fila = dst + static_cast<size_t>(y) * rw;
      for (int32_t x = 0; x < rw; ++x) fila[x] = fuente(W - 1 - x, H - 1 - y);
    }
    return r;
  }
  // Quarter turns read the source by columns; tiles keep both sides in cache.
  constexpr int32_t kTesela = 64;
  for (int32_t ty = 0; ty < rh; ty += kTesela) {
    const int32_t yFin = ty + kTesela < rh ? ty + kTesela : rh;
    for (int32_t tx = 0; tx < rw; tx += kTesela) {
      const int32_t xFin = tx + kTesela < rw ? tx + kTesela : rw;
      for (int32_t y = ty; y < yFin; ++y) {
        int32_t* fila = dst + static_cast<size_t>(y) * rw;
        for (int32_t x = tx; x < xFin; ++x)
          fila[x] = g == 90 ? fuente(W - 1 - y, x)   // (x, y) -> (y, W-1-x)
                            : fuente(y, H - 1 - x);  // (x, y) -> (H-1-y, x)
      }
    }
  }
  return r;
}

Imagen Imagen::Escalar(int32_t ancho) const {
  const int32_t W = w_, H = h_;
  // The height is H * width / W: a source without width has no scale.
  if (W <= 0) Fail(FailureKind::Argument, "Cannot scale an image of width 0.");
  const int64_t alto64 = static_cast<int64_t>(H) * ancho / W;
  if (ancho < 0 || alto64 > std::numeric_limits<int32_t>::max())
    Fail(FailureKind::Argument, "Scaled size is out of range.");
  const int32_t alto = static_cast<int32_t>(alto64);

  Imagen r(ancho, alto);
  int32_t* dst = r.PixelesMut();
  const int32_t* src = px_.get();
  const double sx = static_cast<double>(W) / ancho;
  const double sy = static_cast<double>(H) / alto;

  // Floor with saturation, clamped into 0..lim-1; the fraction is taken from the clamped value.
  auto vecino = [](double f, int32_t lim, int32_t& a, int32_t& b, double& t) {
    a = Floor(f);
    if (a < 0) a = 0;
    if (a > lim - 1) a = lim - 1;
    b = a + 1 < lim - 1 ? a + 1 : lim - 1;
    t = Min(Max(f - a, 0.0), 1.0);
  };
  auto canal = [](int32_t shift, double ty, double tx, int32_t p00, int32_t p01, int32_t p10, int32_t p11) {
    const int32_t c00 = (p00 >> shift) & 0xFF, c01 = (p01 >> shift) & 0xFF;
    const int32_t c10 = (p10 >> shift) & 0xFF, c11 = (p11 >> shift) & 0xFF;
    const double v = (c00 * (1 - tx) + c01 * tx) * (1 - ty) + (c10 * (1 - tx) + c11 * tx) * ty;
    return RoundEven(v);
  };

  // The column neighbours are the same on every row: found once.
  struct Columna {
    int32_t x0, x1;
    double tx;
  };
  std::vector<Columna> columnas(static_cast<size_t>(ancho));
  for (int32_t x = 0; x < ancho; ++x) {
    Columna& c = columnas[static_cast<size_t>(x)];
    vecino((x + 0.5) * sx - 0.5, W, c.x0, c.x1, c.tx);
  }

  for (int32_t y = 0; y < alto; ++y) {
    int32_t y0, y1;
    double ty;
    vecino((y + 0.5) * sy - 0.5, H, y0, y1, ty);
    const int32_t* f0 = src + static_cast<size_t>(y0) * W;
    const int32_t* f1 = src + static_cast<size_t>(y1) * W;
    int32_t* fila = dst + static_cast<size_t>(y) * ancho;
    for (int32_t x = 0; x < ancho; ++x) {
      const auto [x0, x1, tx] = columnas[static_cast<size_t>(x)];
      const int32_t p00 = f0[x0], p01 = f0[x1], p10 = f1[x0], p11 = f1[x1];
      fila[x] = (canal(16, ty, tx, p00, p01, p10, p11) << 16) | (canal(8, ty, tx, p00, p01, p10, p11) << 8) |
                canal(0, ty, tx, p00, p01, p10, p11);
    }
  }
  return r;
}

}  // namespace omr
