#include "pam.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

namespace {

struct TupleType {
  const char* name;
  int depth;
};
constexpr TupleType kTupleTypes[] = {
    {"GRAYSCALE", 1}, {"GRAYSCALE_ALPHA", 2}, {"RGB", 3}, {"RGB_ALPHA", 4}};

// A decimal number of at most 10 digits, so that it cannot overflow.
bool ParseCount(const std::string& text, long long& value) {
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

bool ParsePam(std::vector<uint8_t> bytes, PamImage& image, std::string& error) {
  image = PamImage();
  size_t pos = 0;
  auto nextLine = [&](std::string& line) {
    if (pos >= bytes.size()) return false;
    const uint8_t* start = bytes.data() + pos;
    const void* newline = std::memchr(start, '\n', bytes.size() - pos);
    if (!newline) return false;  // a header line always ends with a line feed
    size_t length = static_cast<const uint8_t*>(newline) - start;
    line.assign(reinterpret_cast<const char*>(start), length);
    pos += length + 1;
    return true;
  };

  std::string line;
  if (!nextLine(line) || Trim(line) != "P7") {
    error = bytes.size() < 3 ? "not a PAM file: too short" : "not a PAM file: it does not begin with P7";
    return false;
  }
  std::map<std::string, long long> numbers;
  std::string tupleType;
  bool ended = false;
  while (nextLine(line)) {
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    if (text == "ENDHDR") {
      ended = true;
      break;
    }
    size_t blank = text.find_first_of(" \t");
    std::string key = text.substr(0, blank);
    std::string value = blank == std::string::npos ? "" : Trim(text.substr(blank));
    if (key == "TUPLTYPE") {
      if (value.empty()) {
        error = "PAM header: TUPLTYPE without a value";
        return false;
      }
      tupleType += (tupleType.empty() ? "" : " ") + value;
      continue;
    }
    if (key != "WIDTH" && key != "HEIGHT" && key != "DEPTH" && key != "MAXVAL") {
      error = "PAM header: unknown line '" + text + "'";
      return false;
    }
    long long number = 0;
    if (!ParseCount(value, number)) {
      error = "PAM header: " + key + " '" + value + "' is not a number";
      return false;
    }
    if (numbers.count(key)) {
      error = "PAM header: " + key + " given twice";
      return false;
    }
    numbers[key] = number;
  }
  if (!ended) {
    error = "truncated PAM header: no ENDHDR line";
    return false;
  }
  for (const char* key : {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"}) {
    if (!numbers.count(key)) {
      error = std::string("PAM header: no ") + key;
      return false;
    }
  }
  if (numbers["MAXVAL"] != 255) {
    error = "PAM header: MAXVAL " + std::to_string(numbers["MAXVAL"]) + " is not supported (only 255)";
    return false;
  }
  long long width = numbers["WIDTH"], height = numbers["HEIGHT"], depth = numbers["DEPTH"];
  if (width < 1 || height < 1 || width > kPamMaxSide || height > kPamMaxSide) {
    error = "PAM header: size " + std::to_string(width) + " x " + std::to_string(height) +
            " is outside 1 to " + std::to_string(kPamMaxSide);
    return false;
  }
  const TupleType* type = nullptr;
  for (const TupleType& candidate : kTupleTypes) {
    if (tupleType.empty() ? candidate.depth == depth : tupleType == candidate.name) type = &candidate;
  }
  if (!type) {
    error = tupleType.empty() ? "PAM header: DEPTH " + std::to_string(depth) + " is not supported"
                              : "PAM header: TUPLTYPE " + tupleType + " is not supported";
    return false;
  }
  if (type->depth != depth) {
    error = "PAM header: DEPTH " + std::to_string(depth) + " does not match TUPLTYPE " + type->name +
            " (" + std::to_string(type->depth) + ")";
    return false;
  }
  // Each factor is at most 10^6 and depth at most 4: no overflow in 64 bits.
  long long size = width * height * depth;
  if (size > kPamMaxBytes) {
    error = "PAM image too large: " + std::to_string(size) + " bytes of samples";
    return false;
  }
  size_t available = bytes.size() - pos;
  if (available < static_cast<unsigned long long>(size)) {
    error = "truncated PAM pixel data: expected " + std::to_string(size) + " bytes, found " +
            std::to_string(available);
    return false;
  }
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.depth = static_cast<int>(depth);
  image.tupleType = type->name;
  // The file's own buffer becomes the pixels: no second copy of the image.
  bytes.resize(pos + static_cast<size_t>(size));
  bytes.erase(bytes.begin(), bytes.begin() + pos);
  image.pixels = std::move(bytes);
  return true;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // One allocation of the file's size where it has one; pipes grow as read.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long size = std::ftell(file);
    if (size > 0) bytes.reserve(static_cast<size_t>(size));
    std::rewind(file);
  }
  uint8_t buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + count);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) error = "cannot read " + path;
  return !failed;
}

bool ReadPam(const std::string& path, PamImage& image, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  if (!ParsePam(std::move(bytes), image, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool WritePam(const std::string& path, const PamImage& image, std::string& error) {
  const size_t rowBytes = static_cast<size_t>(image.width) * image.depth;
  return WritePamRows(path, image, [&](int y, uint8_t* row) {
    std::memcpy(row, image.pixels.data() + rowBytes * y, rowBytes);
  }, error);
}

bool WritePamRows(const std::string& path, const PamImage& header,
                  const std::function<void(int y, uint8_t* row)>& fill, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  std::fprintf(file, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n", header.width,
               header.height, header.depth, header.tupleType.c_str());
  // Rows are made into a band of about 256 KiB and written a band at a
  // time: a write for every row costs more than the rows themselves.
  const size_t rowBytes = static_cast<size_t>(header.width) * header.depth;
  const int bandRows = static_cast<int>(std::max<size_t>(1, (size_t(256) << 10) / rowBytes));
  std::vector<uint8_t> band(rowBytes * static_cast<size_t>(std::min(bandRows, header.height)));
  for (int y = 0; y < header.height && !std::ferror(file);) {
    const int rows = std::min(bandRows, header.height - y);
    for (int i = 0; i < rows; ++i) fill(y + i, band.data() + rowBytes * i);
    std::fwrite(band.data(), 1, rowBytes * rows, file);
    y += rows;
  }
  bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0) failed = true;
  if (failed) {
    error = "cannot write " + path;
    std::remove(path.c_str());
  }
  return !failed;
}
