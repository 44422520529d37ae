// Reads the fuzzer's bytes as a stream of decisions. Once the bytes run out
// every read returns zero, so each input, however short, is a valid case.
#ifndef BLOCKDSP_FUZZ_FUZZ_INPUT_H
#define BLOCKDSP_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzing {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }

  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  std::uint16_t u16() {
    return static_cast<std::uint16_t>(byte() | (byte() << 8));
  }

  std::uint32_t u32() {
    const std::uint32_t lo = u16();
    return lo | (static_cast<std::uint32_t>(u16()) << 16);
  }

  // A value in [0, n).
  unsigned below(unsigned n) { return n == 0 ? 0 : u16() % n; }

  float rawFloat() {
    const std::uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

  // A sample or gain: any bit pattern, one of the awkward values, or an
  // ordinary audio-range value, so that every kind turns up often.
  float sample() {
    static const std::uint32_t kSpecial[] = {
        0x00000000u, 0x80000000u, 0x00000001u, 0x80000001u,
        0x007fffffu, 0x00800000u, 0x7f7fffffu, 0xff7fffffu,
        0x7f800000u, 0xff800000u, 0x7fc00000u, 0xffc00000u,
        0x7fc12345u, 0x7f800001u, 0x3f800000u, 0xbf800000u,
    };
    const std::uint8_t kind = byte();
    if (kind < 64) return rawFloat();
    if (kind < 96) {
      float f;
      std::memcpy(&f, &kSpecial[kind % 16], sizeof f);
      return f;
    }
    return static_cast<float>(static_cast<std::int16_t>(u16())) / 32768.0f;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace fuzzing

#endif
