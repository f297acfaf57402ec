#include "omr/image/Imagen.h"

#include <limits>
#include <type_traits>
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

Imagen::Imagen(int32_t w, int32_t h, SinCeros) : w_(w), h_(h) {
  if (w < 0 || h < 0) Fail(FailureKind::Argument, "Image size must not be negative.");
  px_ = std::make_shared_for_overwrite<int32_t[]>(static_cast<size_t>(w) * static_cast<size_t>(h));
}

Imagen Imagen::PorEscribir(int32_t w, int32_t h) { return Imagen(w, h, SinCeros{}); }

namespace {

// Decoded pixels, after both size checks: the declared size before decoding (so a small file
// that declares a huge image is refused at once) and the decoded size.
RgbDecodificado Decodificar(std::span<const uint8_t> datos) {
  if (datos.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw OmrException(kNoEsImagen);
  if (auto t = LeerTamano(datos); t && t->w * t->h > kTopePixeles) throw OmrException(kDemasiadoGrande);
  auto rgb = DecodificarRgb(datos);
  if (!rgb) throw OmrException(kNoEsImagen);
  if (static_cast<int64_t>(rgb->w) * rgb->h > kTopePixeles) throw OmrException(kDemasiadoGrande);
  return std::move(*rgb);
}

struct Canales {
  int32_t r, g, b;
};

// The resampler's sources: a source gives its rows, a row gives the channels of its pixels.
struct Empaquetados {
  const int32_t* px;
  int32_t w, h;
  struct Fila {
    const int32_t* p;
    Canales En(int32_t x) const { return {(p[x] >> 16) & 0xFF, (p[x] >> 8) & 0xFF, p[x] & 0xFF}; }
  };
  int32_t W() const { return w; }
  int32_t H() const { return h; }
  Fila FilaDe(int32_t y) const { return {px + static_cast<size_t>(y) * static_cast<size_t>(w)}; }
};

// The decoder's RGB bytes seen through a turn, exactly as Imagen::Girar turns: a row of the
// turned image is a run of source pixels a fixed step apart (a source column for the quarter
// turns, a reversed row for the half turn).
struct RgbGirado {
  const uint8_t* px;
  int32_t w, h;  // of the source
  int32_t giro;  // 0, 90, 180 or 270
  struct Fila {
    const uint8_t* base;
    ptrdiff_t paso;
    Canales En(int32_t x) const {
      const uint8_t* c = base + x * paso;
      return {c[0], c[1], c[2]};
    }
  };
  int32_t W() const { return giro == 90 || giro == 270 ? h : w; }
  int32_t H() const { return giro == 90 || giro == 270 ? w : h; }
  Fila FilaDe(int32_t y) const {
    const ptrdiff_t fila = static_cast<ptrdiff_t>(w) * 3;
    switch (giro) {
      case 90: return {px + static_cast<ptrdiff_t>(w - 1 - y) * 3, fila};                // (W-1-y, x)
      case 180: return {px + (h - 1 - y) * fila + static_cast<ptrdiff_t>(w - 1) * 3, -3};  // (W-1-x, H-1-y)
      case 270: return {px + (h - 1) * fila + static_cast<ptrdiff_t>(y) * 3, -fila};      // (y, H-1-x)
      default: return {px + y * fila, 3};
    }
  }
};

// RoundEven for a level in [0, 255]: adding and taking away 1.5 * 2^52 rounds to the nearest
// integer, halves to even, exactly as nearbyint does in the round-to-nearest mode.
inline int32_t NivelPar(double v) {
  constexpr double kMagia = 6755399441055744.0;
  return static_cast<int32_t>((v + kMagia) - kMagia);
}

// Bilinear resampling from a W x H source to the width `ancho`; one pass over the destination.
template <typename Fuente>
Imagen Remuestrear(const Fuente& src, int32_t ancho) {
  const int32_t W = src.W(), H = src.H();
  // The height is H * width / W: a source without width has no scale.
  if (W <= 0) Fail(FailureKind::Argument, "Cannot scale an image of width 0.");
  const int64_t alto64 = static_cast<int64_t>(H) * ancho / W;
  if (ancho < 0 || alto64 > std::numeric_limits<int32_t>::max())
    Fail(FailureKind::Argument, "Scaled size is out of range.");
  const int32_t alto = static_cast<int32_t>(alto64);

  Imagen r = Imagen::PorEscribir(ancho, alto);
  int32_t* dst = r.PixelesMut();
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

  // The column neighbours are the same on every row: found once.
  struct Columna {
    int32_t x0, x1;
    double tx, ux;  // ux = 1 - tx
  };
  std::vector<Columna> columnas(static_cast<size_t>(ancho));
  for (int32_t x = 0; x < ancho; ++x) {
    Columna& c = columnas[static_cast<size_t>(x)];
    vecino((x + 0.5) * sx - 0.5, W, c.x0, c.x1, c.tx);
    c.ux = 1 - c.tx;
  }

  for (int32_t y = 0; y < alto; ++y) {
    int32_t y0, y1;
    double ty;
    vecino((y + 0.5) * sy - 0.5, H, y0, y1, ty);
    const double uy = 1 - ty;
    const typename Fuente::Fila f0 = src.FilaDe(y0), f1 = src.FilaDe(y1);
    int32_t* fila = dst + static_cast<size_t>(y) * ancho;
    for (int32_t x = 0; x < ancho; ++x) {
      const Columna& c = columnas[static_cast<size_t>(x)];
      const Canales p00 = f0.En(c.x0), p01 = f0.En(c.x1), p10 = f1.En(c.x0), p11 = f1.En(c.x1);
      auto canal = [&](int32_t c00, int32_t c01, int32_t c10, int32_t c11) {
        return NivelPar((c00 * c.ux + c01 * c.tx) * uy + (c10 * c.ux + c11 * c.tx) * ty);
      };
      fila[x] = (canal(p00.r, p01.r, p10.r, p11.r) << 16) | (canal(p00.g, p01.g, p10.g, p11.g) << 8) |
                canal(p00.b, p01.b, p10.b, p11.b);
    }
  }
  return r;
}

// Every pixel of a source, packed, in one pass over the destination.
template <typename Fuente>
Imagen Empaquetar(const Fuente& src) {
  Imagen img = Imagen::PorEscribir(src.W(), src.H());
  int32_t* px = img.PixelesMut();
  if constexpr (std::is_same_v<Fuente, RgbGirado>) {
    if (src.giro == 0) {  // the common case: one straight run the compiler can widen
      const uint8_t* s = src.px;
      const size_t n = static_cast<size_t>(src.w) * static_cast<size_t>(src.h);
      for (size_t i = 0; i < n; ++i) px[i] = (s[3 * i] << 16) | (s[3 * i + 1] << 8) | s[3 * i + 2];
      return img;
    }
  }
  for (int32_t y = 0; y < img.H(); ++y) {
    const typename Fuente::Fila f = src.FilaDe(y);
    int32_t* fila = px + static_cast<size_t>(y) * static_cast<size_t>(img.W());
    for (int32_t x = 0; x < img.W(); ++x) {
      const Canales c = f.En(x);
      fila[x] = (c.r << 16) | (c.g << 8) | c.b;
    }
  }
  return img;
}

int32_t CuartoDeVuelta(int32_t grados) {
  int32_t g = grados % 360;
  if (g < 0) g += 360;
  if (g != 0 && g != 90 && g != 180 && g != 270) Fail(FailureKind::Argument, "Solo giros de 90 en 90.");
  return g;
}

}  // namespace

Imagen Imagen::Abrir(std::span<const uint8_t> datos) {
  const RgbDecodificado rgb = Decodificar(datos);
  return Empaquetar(RgbGirado{rgb.rgb.get(), rgb.w, rgb.h, 0});
}

Imagen Imagen::AbrirReducida(std::span<const uint8_t> datos, int32_t grados, int32_t lado) {
  const RgbDecodificado rgb = Decodificar(datos);
  // Straight from the decoder's bytes: neither the full-size image nor its turn is built.
  const RgbGirado src{rgb.rgb.get(), rgb.w, rgb.h, CuartoDeVuelta(grados)};
  const int32_t m = src.W() > src.H() ? src.W() : src.H();
  if (m <= lado) return Empaquetar(src);
  return Remuestrear(src, Round((src.W() * static_cast<double>(lado)) / m));
}

Imagen Imagen::Girar(int32_t grados) const {
  const int32_t g = CuartoDeVuelta(grados);
  if (g == 0) return *this;

  const int32_t W = w_, H = h_;
  const int32_t* src = px_.get();
  auto fuente = [&](int32_t x, int32_t y) { return src[static_cast<size_t>(x) + static_cast<size_t>(y) * W]; };
  Imagen r = g == 180 ? PorEscribir(W, H) : PorEscribir(H, W);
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

Imagen Imagen::Escalar(int32_t ancho) const { return Remuestrear(Empaquetados{px_.get(), w_, h_}, ancho); }

}  // namespace omr
