// The four filter kinds of the library, as every front-end names them.
// Free of the library's header, so that programs that only describe the
// plugins (the LV2 Turtle writer) can use it too.
#ifndef BLOCKDSP_FRONTEND_FILTER_KIND_H
#define BLOCKDSP_FRONTEND_FILTER_KIND_H

namespace frontend {

enum class FilterKind { Lowpass, Highpass, Bandpass, Bandreject };

// Bandpass and band-reject: a centre and a bandwidth.
inline bool isBand(FilterKind kind) {
  return kind == FilterKind::Bandpass || kind == FilterKind::Bandreject;
}

}  // namespace frontend

#endif  // BLOCKDSP_FRONTEND_FILTER_KIND_H
