// Owns an open libsndfile handle and closes it once.
#ifndef BLOCKDSP_FILTER_SOUND_FILE_H
#define BLOCKDSP_FILTER_SOUND_FILE_H

#include <sndfile.h>

class SoundFile {
 public:
  explicit SoundFile(SNDFILE* handle) : handle_(handle) {}
  ~SoundFile() {
    if (handle_ != nullptr) sf_close(handle_);
  }
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  SNDFILE* get() const { return handle_; }
  // Closes the file now; returns libsndfile's error code (0 on success),
  // which reports a failure to write the last data or the header.
  int close() {
    const int result = sf_close(handle_);
    handle_ = nullptr;
    return result;
  }

 private:
  SNDFILE* handle_;
};

#endif  // BLOCKDSP_FILTER_SOUND_FILE_H
