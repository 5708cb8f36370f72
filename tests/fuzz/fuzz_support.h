// Shared by the fuzz targets: a private data folder and a cursor over the input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace zire::fuzz {

// Points XDG_DATA_HOME and XDG_CONFIG_HOME at a fresh folder, once per process.
void use_private_folders();

// Hands out the input piece by piece; past its end every byte reads 0.
class Input {
public:
    Input(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // The next `count` bytes (fewer at the end); advances past them.
    const std::uint8_t *take(std::size_t count, std::size_t *got)
    {
        const std::size_t n = count < size_ - pos_ ? count : size_ - pos_;
        const std::uint8_t *p = data_ + pos_;
        pos_ += n;
        *got = n;
        return p;
    }
    std::size_t left() const { return size_ - pos_; }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A broken promise of the code under test: libFuzzer and the corpus runner both see the abort.
[[noreturn]] void fail(const char *what);
#define ZIRE_FUZZ_CHECK(cond) ((cond) ? void(0) : ::zire::fuzz::fail(#cond))

} // namespace zire::fuzz
