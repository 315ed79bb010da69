#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quillon {

// A name for a temporary file: directory + n in lower-case hex + ".tmp", where n starts at
// the tick count plus the number of earlier reservations and goes up by one while the name
// is taken. Creates no file. An empty directory gives a bare file name.
class TempPathReserver {
 public:
  using ExistsTest = std::function<bool(const std::string& path)>;

  std::string Reserve(const std::string& directory, uint32_t tick, const ExistsTest& exists);

  uint32_t Count() const { return m_count; }

 private:
  uint32_t m_count = 0;
};

// The process's reserver: its counter counts every reservation of the process.
TempPathReserver& ProcessTempPathReserver();

// The two paths the commands use, inside one private directory of this process.
struct TempPaths {
  std::string directory;  // empty when no private directory could be made
  std::string source_path;
  std::string binary_path;
};

// Reserves the source and the binary path in directory, at two tick counts. The binary path
// never equals the source path, even when the ticks are the same and the source path had to
// skip a taken name.
TempPaths ReservePair(const std::string& directory, TempPathReserver& reserver,
                      uint32_t source_tick, uint32_t binary_tick,
                      const TempPathReserver::ExistsTest& exists);

// Makes a private directory in parent and reserves two different paths inside it. When
// the directory cannot be made, every field stays empty.
TempPaths ReserveTempPaths(const std::string& parent,
                           TempPathReserver& reserver = ProcessTempPathReserver());

// Removes the private directory and whatever is left in it; the paths become empty.
void ReleaseTempPaths(TempPaths& paths);

}  // namespace quillon
