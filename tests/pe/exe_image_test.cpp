// Checks the built Windows executable itself, byte for byte where the format
// is fixed: image kind, what it asks of the loader, its layout, checksum and
// base relocations, its sections' rights, imported DLLs, the resource set,
// the dialog template, the icon and the manifest. It reads the file and needs
// no Windows, so it shows what the resource compiler and the linker produced,
// including bits they add on their own, without running the program.
//
// The PE reader below is deliberately small and checks every offset against
// the file before it reads, so a damaged or truncated exe fails a test
// instead of crashing it.
//
// Every check runs on each exe that CALORIES_WINDOWS_EXE names (paths
// separated by '|'): the gcc build's and the clang build's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "window/resource.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> ExePaths() {
  std::vector<std::string> paths;
  const std::string list = CALORIES_WINDOWS_EXE;
  for (std::size_t begin = 0; begin <= list.size();) {
    const std::size_t end = std::min(list.find('|', begin), list.size());
    paths.push_back(list.substr(begin, end - begin));
    begin = end + 1;
  }
  return paths;
}

// ---------------------------------------------------------------------------
// Bounds-checked reading

// A window onto the file. Offsets are relative to begin and must lie within
// size bytes; a read outside clears ok and yields 0, so a whole structure
// can be read and ok tested once afterwards.
struct Region {
  const Bytes* file;
  std::size_t begin;
  std::size_t size;
  bool ok;
};

bool Covers(std::size_t size, std::size_t offset, std::size_t length) {
  return offset <= size && length <= size - offset;
}

std::uint32_t ReadLe(Region& region, std::size_t offset, std::size_t width) {
  if (!Covers(region.size, offset, width)) {
    region.ok = false;
    return 0;
  }
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) {
    value = value << 8 | (*region.file)[region.begin + offset + i];
  }
  return value;
}

std::uint8_t U8(Region& region, std::size_t offset) {
  return static_cast<std::uint8_t>(ReadLe(region, offset, 1));
}

std::uint16_t U16(Region& region, std::size_t offset) {
  return static_cast<std::uint16_t>(ReadLe(region, offset, 2));
}

std::uint32_t U32(Region& region, std::size_t offset) {
  return ReadLe(region, offset, 4);
}

Bytes CopyBytes(Region& region, std::size_t offset, std::size_t length) {
  if (!Covers(region.size, offset, length)) {
    region.ok = false;
    return {};
  }
  const auto first =
      region.file->begin() + static_cast<std::ptrdiff_t>(region.begin + offset);
  return Bytes(first, first + static_cast<std::ptrdiff_t>(length));
}

// A zero-terminated single-byte string of at most maxLength characters.
std::string ReadStringZ(Region& region, std::size_t offset,
                        std::size_t maxLength) {
  std::string text;
  for (std::size_t i = 0; i <= maxLength; ++i) {
    const std::uint8_t c = U8(region, offset + i);
    if (!region.ok) {
      return {};
    }
    if (c == 0) {
      return text;
    }
    text.push_back(static_cast<char>(c));
  }
  region.ok = false;
  return {};
}

// ---------------------------------------------------------------------------
// PE image

struct Section {
  std::string name;
  std::uint32_t virtualAddress;
  std::uint32_t virtualSize;
  std::uint32_t rawOffset;
  std::uint32_t rawSize;
  std::uint32_t characteristics;
  std::size_t headerOffset;  // of its entry in the section table
};

// A block of the base relocation directory: the page it fixes up and its
// entries (type in the top four bits, offset into the page in the rest).
struct RelocationBlock {
  std::uint32_t page;
  std::size_t headerOffset;  // of the block in the file
  std::vector<std::uint16_t> entries;
};

// Type, name and language as the resource directory stores them: a number,
// or an offset with the top bit set when the entry is named by a string.
struct Resource {
  std::uint32_t type;
  std::uint32_t name;
  std::uint32_t language;
  Bytes data;
};

struct PeImage {
  std::uint16_t machine = 0;
  std::uint16_t magic = 0;
  std::uint16_t subsystem = 0;
  std::uint16_t subsystemMajor = 0;
  std::uint16_t subsystemMinor = 0;
  std::uint32_t timeStamp = 0;
  std::uint16_t characteristics = 0;
  std::uint16_t dllCharacteristics = 0;
  std::uint32_t stackReserve = 0;
  std::uint32_t stackCommit = 0;
  std::uint32_t heapReserve = 0;
  std::uint32_t heapCommit = 0;
  std::uint8_t linkerMajor = 0;
  std::uint8_t linkerMinor = 0;
  std::uint32_t sectionAlignment = 0;
  std::uint32_t fileAlignment = 0;
  std::uint32_t sizeOfImage = 0;
  std::uint32_t sizeOfHeaders = 0;
  std::uint32_t checksum = 0;
  std::uint32_t relocationRva = 0;
  std::uint32_t relocationSize = 0;
  std::size_t optionalHeaderOffset = 0;
  std::size_t headersEnd = 0;  // where the section table ends
  std::vector<Section> sections;
  std::vector<RelocationBlock> relocations;
  std::vector<std::string> importedDlls;
  std::vector<Resource> resources;
};

constexpr std::uint32_t kNamedEntry = 0x80000000u;
constexpr std::uint32_t kSubdirectory = 0x80000000u;
constexpr std::size_t kMaxImports = 64;
constexpr std::size_t kMaxResources = 256;

bool Fail(std::string* error, const std::string& message) {
  *error = message;
  return false;
}

// The file bytes behind [rva, rva + length), as a region that runs on to
// the end of the section's data (so strings can be read from it).
bool MapRva(const Bytes& file, const std::vector<Section>& sections,
            std::uint32_t rva, std::uint32_t length, Region* out) {
  for (const Section& section : sections) {
    std::uint32_t extent = section.rawSize;
    if (section.virtualSize != 0) {
      extent = std::min(extent, section.virtualSize);
    }
    if (rva < section.virtualAddress) {
      continue;
    }
    const std::size_t into = rva - section.virtualAddress;
    if (Covers(extent, into, length)) {
      *out = Region{&file, section.rawOffset + into, extent - into, true};
      return true;
    }
  }
  return false;
}

bool ParseImports(const Bytes& file, PeImage* image, std::uint32_t rva,
                  std::string* error) {
  if (rva == 0) {
    return true;
  }
  Region table{};
  if (!MapRva(file, image->sections, rva, 20, &table)) {
    return Fail(error, "import directory lies outside the sections");
  }
  for (std::size_t i = 0;; ++i) {
    if (i == kMaxImports) {
      return Fail(error, "import directory has no end");
    }
    const std::size_t entry = 20 * i;
    const std::uint32_t lookup = U32(table, entry);
    const std::uint32_t nameRva = U32(table, entry + 12);
    const std::uint32_t thunks = U32(table, entry + 16);
    if (!table.ok) {
      return Fail(error, "import directory runs past its section");
    }
    if (lookup == 0 && nameRva == 0 && thunks == 0) {
      return true;
    }
    Region name{};
    if (!MapRva(file, image->sections, nameRva, 1, &name)) {
      return Fail(error, "imported DLL name lies outside the sections");
    }
    std::string dll = ReadStringZ(name, 0, 255);
    if (!name.ok) {
      return Fail(error, "imported DLL name is not terminated");
    }
    image->importedDlls.push_back(std::move(dll));
  }
}

// The resource tree has three levels: type, name, language; the entries of
// the last level point at data entries (RVA and size of the data).
bool ParseResources(const Bytes& file, PeImage* image, std::uint32_t rva,
                    std::string* error) {
  if (rva == 0) {
    return true;
  }
  Region tree{};
  if (!MapRva(file, image->sections, rva, 16, &tree)) {
    return Fail(error, "resource directory lies outside the sections");
  }
  struct Level {
    std::size_t directory;
    std::size_t count;
    std::size_t next;
    std::uint32_t id;
  };
  Level levels[3] = {};
  levels[0].directory = 0;
  levels[0].count = std::size_t{U16(tree, 12)} + U16(tree, 14);
  std::size_t depth = 0;
  while (tree.ok) {
    Level& level = levels[depth];
    if (level.next == level.count) {
      if (depth == 0) {
        return true;
      }
      --depth;
      continue;
    }
    const std::size_t entry = level.directory + 16 + 8 * level.next++;
    level.id = U32(tree, entry);
    const std::uint32_t target = U32(tree, entry + 4);
    if (!tree.ok) {
      break;
    }
    if (depth < 2) {
      if ((target & kSubdirectory) == 0) {
        return Fail(error, "resource tree is less than three levels deep");
      }
      Level& child = levels[++depth];
      child.directory = target & ~kSubdirectory;
      child.count = std::size_t{U16(tree, child.directory + 12)} +
                    U16(tree, child.directory + 14);
      child.next = 0;
      continue;
    }
    if ((target & kSubdirectory) != 0) {
      return Fail(error, "resource tree is more than three levels deep");
    }
    const std::uint32_t dataRva = U32(tree, target);
    const std::uint32_t dataSize = U32(tree, target + 4);
    if (!tree.ok) {
      break;
    }
    Region data{};
    if (!MapRva(file, image->sections, dataRva, dataSize, &data)) {
      return Fail(error, "resource data lies outside the sections");
    }
    if (image->resources.size() == kMaxResources) {
      return Fail(error, "implausibly many resources");
    }
    image->resources.push_back(Resource{levels[0].id, levels[1].id,
                                        levels[2].id,
                                        CopyBytes(data, 0, dataSize)});
  }
  return Fail(error, "resource directory runs past its section");
}

bool ParseRelocations(const Bytes& file, PeImage* image, std::string* error) {
  const std::uint32_t size = image->relocationSize;
  if (size == 0) {
    return true;
  }
  Region directory{};
  if (!MapRva(file, image->sections, image->relocationRva, size, &directory)) {
    return Fail(error, "base relocation directory lies outside the sections");
  }
  for (std::size_t at = 0; at < size;) {
    RelocationBlock block{U32(directory, at), directory.begin + at, {}};
    const std::uint32_t blockSize = U32(directory, at + 4);
    if (!directory.ok || blockSize < 8 || blockSize > size - at) {
      return Fail(error, "base relocation block at +" + std::to_string(at) +
                             " has a size that does not fit");
    }
    for (std::size_t entry = at + 8; entry < at + blockSize; entry += 2) {
      block.entries.push_back(U16(directory, entry));
    }
    image->relocations.push_back(std::move(block));
    at += blockSize;
  }
  return true;
}

bool IsPowerOfTwo(std::uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

bool ParsePe(const Bytes& file, PeImage* image, std::string* error) {
  *image = PeImage{};
  Region whole{&file, 0, file.size(), true};
  if (U16(whole, 0) != 0x5A4D || !whole.ok) {
    return Fail(error, "no MZ header");
  }
  const std::size_t pe = U32(whole, 0x3C);
  if (U32(whole, pe) != 0x00004550 || !whole.ok) {
    return Fail(error, "no PE signature");
  }
  const std::size_t coff = pe + 4;
  image->machine = U16(whole, coff);
  const std::uint16_t sectionCount = U16(whole, coff + 2);
  image->timeStamp = U32(whole, coff + 4);
  image->characteristics = U16(whole, coff + 18);
  const std::uint16_t optionalSize = U16(whole, coff + 16);
  const std::size_t optional = coff + 20;
  image->magic = U16(whole, optional);
  image->optionalHeaderOffset = optional;
  if (!whole.ok) {
    return Fail(error, "headers cut short");
  }
  if (image->magic != 0x10B) {
    return Fail(error, "optional header magic is not PE32 (0x10B)");
  }
  image->linkerMajor = U8(whole, optional + 2);
  image->linkerMinor = U8(whole, optional + 3);
  image->sectionAlignment = U32(whole, optional + 32);
  image->fileAlignment = U32(whole, optional + 36);
  image->sizeOfImage = U32(whole, optional + 56);
  image->sizeOfHeaders = U32(whole, optional + 60);
  image->checksum = U32(whole, optional + 64);
  image->subsystemMajor = U16(whole, optional + 48);
  image->subsystemMinor = U16(whole, optional + 50);
  image->subsystem = U16(whole, optional + 68);
  image->dllCharacteristics = U16(whole, optional + 70);
  image->stackReserve = U32(whole, optional + 72);
  image->stackCommit = U32(whole, optional + 76);
  image->heapReserve = U32(whole, optional + 80);
  image->heapCommit = U32(whole, optional + 84);
  const std::uint32_t directoryCount = U32(whole, optional + 92);
  if (directoryCount < 3 || directoryCount > 16 ||
      optionalSize < 96 + 8 * directoryCount) {
    return Fail(error, "optional header lacks the resource directory");
  }
  const std::uint32_t importRva = U32(whole, optional + 96 + 8);
  const std::uint32_t resourceRva = U32(whole, optional + 96 + 16);
  if (directoryCount > 5) {
    image->relocationRva = U32(whole, optional + 96 + 8 * 5);
    image->relocationSize = U32(whole, optional + 96 + 8 * 5 + 4);
  }
  // Every rule of the layout rounds to these.
  if (!IsPowerOfTwo(image->sectionAlignment) ||
      !IsPowerOfTwo(image->fileAlignment) ||
      image->sectionAlignment < image->fileAlignment) {
    return Fail(error, "section and file alignments are not powers of two");
  }

  const std::size_t table = optional + optionalSize;
  for (std::size_t i = 0; i < sectionCount; ++i) {
    const std::size_t header = table + 40 * i;
    Section section;
    for (std::size_t c = 0; c < 8; ++c) {
      const std::uint8_t byte = U8(whole, header + c);
      if (byte == 0) {
        break;
      }
      section.name.push_back(static_cast<char>(byte));
    }
    section.virtualSize = U32(whole, header + 8);
    section.virtualAddress = U32(whole, header + 12);
    section.rawSize = U32(whole, header + 16);
    section.rawOffset = U32(whole, header + 20);
    section.characteristics = U32(whole, header + 36);
    section.headerOffset = header;
    if (!whole.ok) {
      return Fail(error, "section table cut short");
    }
    if (!Covers(file.size(), section.rawOffset, section.rawSize)) {
      return Fail(error, "section " + section.name + " runs past the file");
    }
    image->sections.push_back(section);
  }
  if (!whole.ok) {
    return Fail(error, "headers cut short");
  }
  image->headersEnd = table + 40 * std::size_t{sectionCount};
  return ParseImports(file, image, importRva, error) &&
         ParseResources(file, image, resourceRva, error) &&
         ParseRelocations(file, image, error);
}

bool ReadWholeFile(const char* path, Bytes* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(in),
              std::istreambuf_iterator<char>());
  return !in.bad();
}

const Resource* FindResource(const PeImage& image, std::uint32_t type,
                             std::uint32_t name) {
  for (const Resource& resource : image.resources) {
    if (resource.type == type && resource.name == name) {
      return &resource;
    }
  }
  return nullptr;
}

std::string Lowercase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

constexpr std::uint32_t kRtIcon = 3;
constexpr std::uint32_t kRtDialog = 5;
constexpr std::uint32_t kRtGroupIcon = 14;
constexpr std::uint32_t kRtManifest = 24;
constexpr std::uint32_t kManifestId = 1;  // CREATEPROCESS_MANIFEST_RESOURCE_ID
constexpr std::uint32_t kIconImageId = 1;
constexpr std::uint32_t kEnglishUs = 1033;

// The name of the folder that holds the file at path.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return "";
  }
  const std::string folder = path.substr(0, slash);
  return folder.substr(folder.find_last_of('/') + 1);
}

// A test's name ends in the exe's build folder (build/<folder>/bin/...), or
// also in its position when two share a folder name.
std::string ExeLabel(const ::testing::TestParamInfo<std::string>& info) {
  const auto label = [](const std::string& path) {
    std::string folder = FolderOf(path);
    if (folder == "bin") {
      folder = FolderOf(path.substr(0, path.find_last_of('/')));
    }
    for (char& c : folder) {
      const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9');
      c = alnum ? c : '_';
    }
    return folder.empty() ? std::string("exe") : folder;
  };
  const std::vector<std::string> paths = ExePaths();
  const std::string mine = label(info.param);
  for (std::size_t i = 0; i < info.index; ++i) {
    if (label(paths[i]) == mine) {
      return mine + "_" + std::to_string(info.index);
    }
  }
  return mine;
}

class ExeImage : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ReadWholeFile(GetParam().c_str(), &file))
        << "cannot read " << GetParam() << " (build the windows preset first)";
    std::string error;
    ASSERT_TRUE(ParsePe(file, &image, &error)) << GetParam() << ": " << error;
  }

  const Resource& Get(std::uint32_t type, std::uint32_t name) {
    const Resource* resource = FindResource(image, type, name);
    if (resource == nullptr) {
      ADD_FAILURE() << "no resource of type " << type << " number " << name;
      static const Resource kMissing{};
      return kMissing;
    }
    return *resource;
  }

  Bytes file;
  PeImage image;
};

// ---------------------------------------------------------------------------
// Image kind and imports

TEST_P(ExeImage, Is32BitX86GuiForSubsystem4) {
  EXPECT_EQ(image.magic, 0x10B) << "PE32";
  EXPECT_EQ(image.machine, 0x14C) << "IMAGE_FILE_MACHINE_I386";
  EXPECT_EQ(image.subsystem, 2) << "IMAGE_SUBSYSTEM_WINDOWS_GUI";
  EXPECT_EQ(image.subsystemMajor, 4);
  EXPECT_EQ(image.subsystemMinor, 0);
}

TEST_P(ExeImage, KeepsAslrAndDepAndCarriesNoTimeStamp) {
  EXPECT_NE(image.dllCharacteristics & 0x0040, 0)
      << "IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE";
  EXPECT_NE(image.dllCharacteristics & 0x0100, 0)
      << "IMAGE_DLLCHARACTERISTICS_NX_COMPAT";
  // Moving the image needs its base relocations.
  EXPECT_EQ(image.characteristics & 0x0001, 0) << "IMAGE_FILE_RELOCS_STRIPPED";
  EXPECT_GT(image.relocationSize, 0u) << "no base relocation directory";
  // A time stamp would make every build's bytes differ.
  EXPECT_EQ(image.timeStamp, 0u);
}

// ---------------------------------------------------------------------------
// Hardening: what the image asks of the loader, and its sections' rights.
// Each check lists the faults it finds, so that a test can also show it
// rejecting a copy of the exe altered to lack what it checks.

struct Flag {
  std::uint16_t bit;
  const char* name;
};

// The exe's DllCharacteristics are these and no more: another bit would
// change how it loads (NO_ISOLATION ignores the manifest, FORCE_INTEGRITY
// refuses an unsigned file, APPCONTAINER runs it sandboxed).
const Flag kDllCharacteristics[] = {
    {0x0040, "DYNAMIC_BASE"},  // ASLR
    {0x0100, "NX_COMPAT"},     // DEP
    {0x0400, "NO_SEH"},        // no handler in the image may be called
    {0x8000,
     "TERMINAL_SERVER_AWARE"},  // no Terminal Server compatibility shims
};

std::vector<std::string> DllCharacteristicsFaults(const PeImage& image) {
  std::vector<std::string> faults;
  unsigned known = 0;
  for (const Flag& flag : kDllCharacteristics) {
    known |= flag.bit;
    if ((image.dllCharacteristics & flag.bit) == 0) {
      faults.push_back(std::string("lacks ") + flag.name);
    }
  }
  const unsigned others = image.dllCharacteristics & ~known;
  if (others != 0) {
    std::ostringstream out;
    out << "also sets 0x" << std::hex << others;
    faults.push_back(out.str());
  }
  return faults;
}

constexpr std::uint32_t kScnMemShared = 0x10000000u;
constexpr std::uint32_t kScnMemExecute = 0x20000000u;
constexpr std::uint32_t kScnMemWrite = 0x80000000u;

std::vector<std::string> SectionFaults(const PeImage& image) {
  std::vector<std::string> faults;
  for (const Section& section : image.sections) {
    const std::uint32_t flags = section.characteristics;
    if ((flags & kScnMemWrite) != 0 && (flags & kScnMemExecute) != 0) {
      faults.push_back(section.name + " is writable and executable");
    }
    if ((flags & kScnMemWrite) != 0 && (flags & kScnMemShared) != 0) {
      faults.push_back(section.name + " is writable and shared");
    }
  }
  return faults;
}

const std::vector<std::string> kNoFaults;

TEST_P(ExeImage, AsksForAslrDepNoSehAndTerminalServerAwareOnly) {
  EXPECT_EQ(DllCharacteristicsFaults(image), kNoFaults)
      << "DllCharacteristics 0x" << std::hex << image.dllCharacteristics;
}

TEST_P(ExeImage, HasNoSectionWritableAndExecutableOrShared) {
  EXPECT_EQ(SectionFaults(image), kNoFaults);
}

// GNU ld's defaults, which the link spells out for lld (whose stack default
// is 1 MiB), so that the two linkers' exes run with the same stack.
TEST_P(ExeImage, ReservesTwoMegabytesOfStackAndOneOfHeap) {
  EXPECT_EQ(image.stackReserve, 0x200000u);
  EXPECT_EQ(image.stackCommit, 0x1000u);
  EXPECT_EQ(image.heapReserve, 0x100000u);
  EXPECT_EQ(image.heapCommit, 0x1000u);
}

const Section* FindSection(const PeImage& image, const std::string& name) {
  for (const Section& section : image.sections) {
    if (section.name == name) {
      return &section;
    }
  }
  return nullptr;
}

// The checks above on copies of the exe that each lack one property: each
// copy must give exactly the fault that names what it lacks.
TEST_P(ExeImage, HardeningChecksRejectACopyLackingEachProperty) {
  ASSERT_EQ(DllCharacteristicsFaults(image), kNoFaults);
  ASSERT_EQ(SectionFaults(image), kNoFaults);
  const Section* text = FindSection(image, ".text");
  const Section* data = FindSection(image, ".data");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(data, nullptr);

  struct Alteration {
    const char* fault;
    std::size_t offset;
    std::size_t width;
    std::uint32_t clear;
    std::uint32_t set;
  };
  const std::size_t dll = image.optionalHeaderOffset + 70;
  const std::size_t textFlags = text->headerOffset + 36;
  const std::size_t dataFlags = data->headerOffset + 36;
  const Alteration alterations[] = {
      {"lacks DYNAMIC_BASE", dll, 2, 0x0040, 0},
      {"lacks NX_COMPAT", dll, 2, 0x0100, 0},
      {"lacks NO_SEH", dll, 2, 0x0400, 0},
      {"lacks TERMINAL_SERVER_AWARE", dll, 2, 0x8000, 0},
      {"also sets 0x200", dll, 2, 0, 0x0200},  // NO_ISOLATION
      {".text is writable and executable", textFlags, 4, 0, kScnMemWrite},
      {".data is writable and executable", dataFlags, 4, 0, kScnMemExecute},
      {".data is writable and shared", dataFlags, 4, 0, kScnMemShared},
  };
  for (const Alteration& alteration : alterations) {
    SCOPED_TRACE(alteration.fault);
    Bytes copy = file;
    Region whole{&copy, 0, copy.size(), true};
    std::uint32_t value = ReadLe(whole, alteration.offset, alteration.width);
    ASSERT_TRUE(whole.ok);
    value = (value & ~alteration.clear) | alteration.set;
    for (std::size_t i = 0; i < alteration.width; ++i) {
      copy[alteration.offset + i] = static_cast<std::uint8_t>(value >> 8 * i);
    }
    PeImage altered;
    std::string error;
    ASSERT_TRUE(ParsePe(copy, &altered, &error)) << error;
    std::vector<std::string> faults = DllCharacteristicsFaults(altered);
    for (const std::string& fault : SectionFaults(altered)) {
      faults.push_back(fault);
    }
    EXPECT_EQ(faults, std::vector<std::string>{alteration.fault});
  }
}

// ---------------------------------------------------------------------------
// Layout, checksum and base relocations: what Windows' loader holds the image
// to, where Wine's forgives more. Each check lists the faults it finds, like
// the hardening checks above.

std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

// What a section takes in memory: its virtual size, or its raw size where
// the virtual size is 0.
std::uint32_t Extent(const Section& section) {
  return section.virtualSize != 0 ? section.virtualSize : section.rawSize;
}

std::string Hex(std::uint32_t value) {
  std::ostringstream out;
  out << "0x" << std::hex << value;
  return out.str();
}

// The sections ascend in memory, each where the one before it ends rounded
// up to SectionAlignment (the first where the headers end): no gap, no
// overlap. SizeOfImage ends with the last, SizeOfHeaders is the headers'
// size, and raw data starts and ends on FileAlignment.
std::vector<std::string> LayoutFaults(const PeImage& image) {
  std::vector<std::string> faults;
  const std::uint32_t headers = AlignUp(
      static_cast<std::uint32_t>(image.headersEnd), image.fileAlignment);
  if (image.sizeOfHeaders != headers) {
    faults.push_back("SizeOfHeaders is not the size of the headers");
  }
  std::uint32_t next = AlignUp(headers, image.sectionAlignment);
  std::string previous = "the headers end";
  for (const Section& section : image.sections) {
    if (section.virtualAddress != next) {
      faults.push_back(section.name + " does not start where " + previous);
    }
    next = section.virtualAddress +
           AlignUp(Extent(section), image.sectionAlignment);
    previous = section.name + " ends";
    if (section.rawOffset % image.fileAlignment != 0 ||
        section.rawSize % image.fileAlignment != 0) {
      faults.push_back(section.name + "'s raw data is not file-aligned");
    }
  }
  if (image.sizeOfImage != next) {
    faults.push_back("SizeOfImage is not where the last section ends");
  }
  return faults;
}

std::string DescribeLayout(const PeImage& image) {
  std::ostringstream out;
  out << std::hex << "SizeOfHeaders 0x" << image.sizeOfHeaders
      << ", SizeOfImage 0x" << image.sizeOfImage << "\n";
  for (const Section& section : image.sections) {
    out << section.name << ": at 0x" << section.virtualAddress << ", 0x"
        << section.virtualSize << " bytes; raw data at 0x" << section.rawOffset
        << ", 0x" << section.rawSize << " bytes\n";
  }
  return out.str();
}

constexpr std::size_t kCheckSumField = 64;  // into the optional header

// The checksum as Windows computes it (CheckSumMappedFile): the file's
// 16-bit words added with each carry folded back in, the checksum field
// counted as 0, plus the file's length.
std::uint32_t PeChecksum(const Bytes& file, std::size_t field) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < file.size(); i += 2) {
    for (std::size_t at = i; at < i + 2 && at < file.size(); ++at) {
      if (at < field || at >= field + 4) {
        sum += std::uint32_t{file[at]} << 8 * (at - i);
      }
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return sum + static_cast<std::uint32_t>(file.size());
}

// lld 14 writes no checksum (docs/toolchains.md); a checksum written must
// be the file's.
std::vector<std::string> ChecksumFaults(const Bytes& file,
                                        const PeImage& image) {
  const std::size_t field = image.optionalHeaderOffset + kCheckSumField;
  if (image.checksum != 0 && image.checksum != PeChecksum(file, field)) {
    return {"CheckSum is neither 0 nor the file's checksum"};
  }
  return {};
}

constexpr unsigned kRelBasedAbsolute = 0;  // padding, fixes up nothing
constexpr unsigned kRelBasedHighLow = 3;   // a 32-bit address

const Section* SectionHolding(const PeImage& image, std::uint32_t rva,
                              std::uint32_t length) {
  for (const Section& section : image.sections) {
    if (rva >= section.virtualAddress &&
        Covers(Extent(section), rva - section.virtualAddress, length)) {
      return &section;
    }
  }
  return nullptr;
}

// The loader writes wherever a fix-up points: every block's page and every
// address fixed up must lie in a section, and a 32-bit image has 32-bit
// fix-ups only.
std::vector<std::string> RelocationFaults(const PeImage& image) {
  std::vector<std::string> faults;
  for (const RelocationBlock& block : image.relocations) {
    if (SectionHolding(image, block.page, 1) == nullptr) {
      faults.push_back("relocation block for page " + Hex(block.page) +
                       " lies outside the sections");
      continue;
    }
    for (const std::uint16_t entry : block.entries) {
      const unsigned type = entry >> 12;
      const std::uint32_t target = block.page + (entry & 0xFFFu);
      if (type == kRelBasedAbsolute) {
        continue;
      }
      if (type != kRelBasedHighLow) {
        faults.push_back("relocation of type " + std::to_string(type) + " at " +
                         Hex(target));
      } else if (SectionHolding(image, target, 4) == nullptr) {
        faults.push_back("relocation at " + Hex(target) +
                         " points outside the sections");
      }
    }
  }
  return faults;
}

std::vector<std::string> LoaderFaults(const Bytes& file, const PeImage& image) {
  std::vector<std::string> faults = LayoutFaults(image);
  for (const std::string& fault : ChecksumFaults(file, image)) {
    faults.push_back(fault);
  }
  for (const std::string& fault : RelocationFaults(image)) {
    faults.push_back(fault);
  }
  return faults;
}

TEST_P(ExeImage, SectionsAdjoinAndTheHeadersGiveTheTrueSizes) {
  EXPECT_EQ(LayoutFaults(image), kNoFaults) << DescribeLayout(image);
}

TEST_P(ExeImage, CheckSumIsNoneOrTheFilesOwn) {
  EXPECT_EQ(ChecksumFaults(file, image), kNoFaults)
      << "CheckSum " << Hex(image.checksum) << ", the file's "
      << Hex(PeChecksum(file, image.optionalHeaderOffset + kCheckSumField));
}

TEST_P(ExeImage, BaseRelocationsFixUpOnlyAddressesInTheSections) {
  ASSERT_FALSE(image.relocations.empty());
  EXPECT_EQ(RelocationFaults(image), kNoFaults) << DescribeLayout(image);
}

void PutLe(Bytes& bytes, std::size_t offset, std::size_t width,
           std::uint32_t value) {
  for (std::size_t i = 0; i < width; ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(value >> 8 * i);
  }
}

// The checks above on copies of the exe that each have one fault: each copy
// must give exactly the fault that names it. Where the exe has a checksum,
// each copy gets its own, as a linker would write it, but for the copy
// whose fault is the checksum.
TEST_P(ExeImage, LoaderChecksRejectACopyWithEachFault) {
  ASSERT_EQ(LoaderFaults(file, image), kNoFaults);
  ASSERT_GE(image.sections.size(), 2u);
  const Section& last = image.sections.back();
  const Section& beforeLast = image.sections[image.sections.size() - 2];
  // Moving the last section moves the base relocations with it.
  ASSERT_EQ(SectionHolding(image, image.relocationRva, image.relocationSize),
            &last);
  const Section* data = FindSection(image, ".data");
  ASSERT_NE(data, nullptr);
  ASSERT_FALSE(image.relocations.empty());
  const RelocationBlock& firstBlock = image.relocations.front();
  ASSERT_FALSE(firstBlock.entries.empty());
  ASSERT_EQ(firstBlock.entries.front() >> 12, kRelBasedHighLow);

  // A 32-bit fix-up in a section's last page, where the section ends short
  // of the page's end: pointed at that end, it points past the section.
  std::size_t pastEndEntry = 0;
  std::uint32_t pastEnd = 0;
  std::uint32_t pastEndOffset = 0;
  for (const RelocationBlock& block : image.relocations) {
    const Section* section = SectionHolding(image, block.page, 1);
    ASSERT_NE(section, nullptr);
    const std::uint32_t end = section->virtualAddress + Extent(*section);
    for (std::size_t i = 0; i < block.entries.size() && pastEndEntry == 0;
         ++i) {
      if (end - block.page <= 0xFFF &&
          block.entries[i] >> 12 == kRelBasedHighLow) {
        pastEndEntry = block.headerOffset + 8 + 2 * i;
        pastEnd = end;
        pastEndOffset = end - block.page;
      }
    }
  }
  ASSERT_NE(pastEndEntry, 0u) << "no fix-up in a section's last page";

  struct Edit {
    std::size_t offset;
    std::size_t width;
    std::uint32_t value;
  };
  struct Alteration {
    const char* what;
    std::string fault;
    std::vector<Edit> edits;
    bool resealed;
  };
  const std::size_t optional = image.optionalHeaderOffset;
  const std::size_t checksum = optional + kCheckSumField;
  const std::size_t sizeOfImage = optional + 56;
  const std::size_t sizeOfHeaders = optional + 60;
  const std::size_t relocationRva = optional + 96 + 8 * 5;
  const std::uint32_t page = image.sectionAlignment;
  const std::uint32_t fileAlign = image.fileAlignment;
  const std::string lastStart =
      last.name + " does not start where " + beforeLast.name + " ends";
  const std::string dataRaw = ".data's raw data is not file-aligned";
  const std::string imageEnd = "SizeOfImage is not where the last section ends";
  const std::uint16_t firstEntry = firstBlock.entries.front();
  const Alteration alterations[] = {
      {"a gap before the last section",
       lastStart,
       {{last.headerOffset + 12, 4, last.virtualAddress + page},
        {sizeOfImage, 4, image.sizeOfImage + page},
        {relocationRva, 4, image.relocationRva + page}},
       true},
      {"the last section overlapping the one before",
       lastStart,
       {{beforeLast.headerOffset + 8, 4, beforeLast.virtualSize + page}},
       true},
      {"SizeOfImage a page too large",
       imageEnd,
       {{sizeOfImage, 4, image.sizeOfImage + page}},
       true},
      {"SizeOfImage a page too small",
       imageEnd,
       {{sizeOfImage, 4, image.sizeOfImage - page}},
       true},
      {"SizeOfHeaders too small",
       "SizeOfHeaders is not the size of the headers",
       {{sizeOfHeaders, 4, image.sizeOfHeaders - fileAlign}},
       true},
      {".data's raw data starting off FileAlignment",
       dataRaw,
       {{data->headerOffset + 20, 4, data->rawOffset + fileAlign / 2}},
       true},
      {".data's raw data ending off FileAlignment",
       dataRaw,
       {{data->headerOffset + 16, 4, data->rawSize - 4}},
       true},
      {"a wrong checksum",
       "CheckSum is neither 0 nor the file's checksum",
       {{checksum, 4, PeChecksum(file, checksum) + 1}},
       false},
      {"a relocation block past the image",
       "relocation block for page " + Hex(image.sizeOfImage) +
           " lies outside the sections",
       {{image.relocations.back().headerOffset, 4, image.sizeOfImage}},
       true},
      {"a fix-up past its section's end",
       "relocation at " + Hex(pastEnd) + " points outside the sections",
       {{pastEndEntry, 2, kRelBasedHighLow << 12 | pastEndOffset}},
       true},
      {"a 64-bit fix-up",
       "relocation of type 10 at " +
           Hex(firstBlock.page + (firstEntry & 0xFFFu)),
       {{firstBlock.headerOffset + 8, 2, 10u << 12 | (firstEntry & 0xFFFu)}},
       true},
  };
  for (const Alteration& alteration : alterations) {
    SCOPED_TRACE(alteration.what);
    Bytes copy = file;
    for (const Edit& edit : alteration.edits) {
      ASSERT_TRUE(Covers(copy.size(), edit.offset, edit.width));
      PutLe(copy, edit.offset, edit.width, edit.value);
    }
    if (alteration.resealed && image.checksum != 0) {
      PutLe(copy, checksum, 4, PeChecksum(copy, checksum));
    }
    PeImage altered;
    std::string error;
    ASSERT_TRUE(ParsePe(copy, &altered, &error)) << error;
    EXPECT_EQ(LoaderFaults(copy, altered),
              std::vector<std::string>{alteration.fault});
  }
}

// ---------------------------------------------------------------------------
// What the exe carries

// Code, data, imports, the C runtime's tables of initialisers (.CRT), TLS,
// resources and base relocations; no debug information, which the link
// strips, and no unwind tables (".eh_frame", cut to eight characters),
// which nothing in the program reads. lld cannot leave out the tables the
// start-up objects and libraries bring, so an exe it linked keeps them
// (docs/toolchains.md); lld writes linker version 14.0, whatever its own,
// where GNU ld writes its own, 2.x.
const char* const kSectionNames[] = {".text", ".data",  ".rdata",
                                     ".bss",  ".idata", ".CRT",
                                     ".tls",  ".rsrc",  ".reloc"};
const char kUnwindTables[] = ".eh_fram";

bool LinkedByLld(const PeImage& image) {
  return image.linkerMajor == 14 && image.linkerMinor == 0;
}

std::vector<std::string> ContentFaults(const PeImage& image) {
  std::vector<std::string> faults;
  for (const Section& section : image.sections) {
    const bool known =
        std::find(std::begin(kSectionNames), std::end(kSectionNames),
                  section.name) != std::end(kSectionNames);
    if (!known && !(section.name == kUnwindTables && LinkedByLld(image))) {
      faults.push_back("carries " + section.name);
    }
  }
  return faults;
}

TEST_P(ExeImage, CarriesOnlyTheSectionsItNeeds) {
  EXPECT_EQ(ContentFaults(image), kNoFaults) << DescribeLayout(image);
}

// The check above on copies of the exe with one section renamed: to the
// unwind tables, a fault wherever GNU ld linked, and to a name held in the
// string table, as only a debug section's is in an exe.
TEST_P(ExeImage, SectionCheckRejectsACopyCarryingMore) {
  ASSERT_EQ(ContentFaults(image), kNoFaults);
  const Section* tls = FindSection(image, ".tls");
  ASSERT_NE(tls, nullptr);
  struct Rename {
    std::string name;
    std::vector<std::string> faults;
  };
  const Rename renames[] = {
      {kUnwindTables, LinkedByLld(image)
                          ? kNoFaults
                          : std::vector<std::string>{"carries .eh_fram"}},
      {"/4", {"carries /4"}},
  };
  for (const Rename& rename : renames) {
    SCOPED_TRACE(rename.name);
    Bytes copy = file;
    for (std::size_t i = 0; i < 8; ++i) {
      copy[tls->headerOffset + i] = static_cast<std::uint8_t>(
          i < rename.name.size() ? rename.name[i] : '\0');
    }
    PeImage altered;
    std::string error;
    ASSERT_TRUE(ParsePe(copy, &altered, &error)) << error;
    EXPECT_EQ(ContentFaults(altered), rename.faults);
  }
}

TEST_P(ExeImage, ImportsOnlySystemDlls) {
  // What the static mingw runtime and the program need. Another Windows
  // system DLL may join this list if the runtime comes to need one; the
  // compiler's own runtime DLLs (libgcc, libstdc++, libwinpthread) must
  // never appear, since the program has to run from its file alone.
  const char* const allowed[] = {"kernel32.dll", "user32.dll", "comctl32.dll",
                                 "msvcrt.dll"};
  // The program calls the dialog manager and initialises the common
  // controls, so these must be bound at load time.
  const char* const required[] = {"user32.dll", "comctl32.dll"};

  std::vector<std::string> names;
  std::cout << "imported DLLs:";
  for (const std::string& dll : image.importedDlls) {
    std::cout << ' ' << dll;
    names.push_back(Lowercase(dll));
  }
  std::cout << '\n';

  for (const std::string& name : names) {
    EXPECT_NE(std::find(std::begin(allowed), std::end(allowed), name),
              std::end(allowed))
        << "imports " << name << ", which is not a Windows system DLL";
  }
  for (const char* name : required) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
        << "does not import " << name;
  }
}

// ---------------------------------------------------------------------------
// Resource set

std::string DescribeKey(std::uint32_t type, std::uint32_t name,
                        std::uint32_t language) {
  std::ostringstream out;
  const auto part = [&out](const char* label, std::uint32_t value) {
    out << label << ' ';
    if ((value & kNamedEntry) != 0) {
      out << "(named)";
    } else {
      out << value;
    }
  };
  part("type", type);
  part(", number", name);
  part(", language", language);
  return out.str();
}

TEST_P(ExeImage, HasExactlyTheFourResourcesInUsEnglish) {
  struct Expected {
    const char* what;
    std::uint32_t type;
    std::uint32_t name;
  };
  // In the directory's order: by type, then by number.
  const Expected expected[] = {
      {"icon image", kRtIcon, kIconImageId},
      {"calculator dialog", kRtDialog, IDD_CALCULATOR},
      {"icon group", kRtGroupIcon, IDI_CALCULATOR},
      {"application manifest", kRtManifest, kManifestId},
  };
  std::vector<std::string> want;
  for (const Expected& e : expected) {
    want.push_back(DescribeKey(e.type, e.name, kEnglishUs));
  }
  std::vector<std::string> found;
  for (const Resource& r : image.resources) {
    found.push_back(DescribeKey(r.type, r.name, r.language));
  }
  EXPECT_EQ(found, want);
}

// ---------------------------------------------------------------------------
// Dialog template

constexpr std::uint16_t kButton = 0x0080;
constexpr std::uint16_t kEdit = 0x0081;
constexpr std::uint16_t kStatic = 0x0082;
constexpr std::uint16_t kComboBox = 0x0085;
constexpr std::uint32_t kIdOk = 1;
constexpr std::uint32_t kIdCancel = 2;
// IDC_STATIC (-1) as the template's 32-bit control identifier.
constexpr std::uint32_t kStaticId = 0xFFFFFFFFu;
static_assert(IDC_STATIC == -1, "labels share the identifier -1");

struct ControlRow {
  const char* name;
  std::uint32_t id;
  std::uint16_t classOrdinal;
  const char* text;
  std::int16_t x, y, width, height;
  std::uint32_t style;
};

// The controls in template order (creation, tab and z-order). Style words
// are written as whole numbers rather than built from style names, so an
// implicit bit that the resource compiler adds shows up as a difference.
const ControlRow kControls[] = {
    {"IDC_GENDER", IDC_GENDER, kComboBox, "", 60, 20, 48, 40, 0x50210003},
    {"IDC_AGE", IDC_AGE, kEdit, "", 60, 36, 32, 12, 0x50812080},
    {"IDC_WEIGHT", IDC_WEIGHT, kEdit, "", 60, 52, 32, 12, 0x50810080},
    {"IDC_FEET", IDC_FEET, kEdit, "", 60, 68, 32, 12, 0x50810080},
    {"IDC_INCHES", IDC_INCHES, kEdit, "", 60, 84, 32, 12, 0x50810080},
    {"IDC_LIFESTYLE", IDC_LIFESTYLE, kComboBox, "", 60, 100, 80, 60,
     0x50210003},
    {"IDOK", kIdOk, kButton, "Calculate Daily Calorie Needs", 160, 16, 128, 14,
     0x50010001},
    {"IDC_RESULT", IDC_RESULT, kEdit, "", 160, 60, 56, 12, 0x50812880},
    {"IDCANCEL", kIdCancel, kButton, "Close", 240, 104, 50, 14, 0x50010000},
    {"group box", kStaticId, kButton, " Your information ", 8, 8, 144, 112,
     0x50000007},
    {"Gender label", kStaticId, kStatic, "Gender", 20, 22, 24, 8, 0x50020000},
    {"Age label", kStaticId, kStatic, "Age", 20, 38, 14, 8, 0x50020000},
    {"Weight label", kStaticId, kStatic, "Weight", 20, 54, 24, 8, 0x50020000},
    {"Height label", kStaticId, kStatic, "Height", 20, 79, 22, 8, 0x50020000},
    {"feet label", kStaticId, kStatic, "feet", 100, 70, 14, 8, 0x50020000},
    {"inches label", kStaticId, kStatic, "inches", 100, 86, 21, 8, 0x50020000},
    {"Lifestyle label", kStaticId, kStatic, "Lifestyle", 20, 102, 28, 8,
     0x50020000},
    {"result label", kStaticId, kStatic, "Your Daily Calorie Needs", 160, 44,
     79, 8, 0x50020000},
    {"IDC_ERROR_ICON", IDC_ERROR_ICON, kStatic, "", 160, 82, 20, 20,
     0x40000003},
    {"IDC_ERROR_TEXT", IDC_ERROR_TEXT, kStatic, "", 188, 88, 96, 8, 0x50020000},
};
static_assert(std::size(kControls) == 20, "the dialog has 20 controls");

void PutU8(Bytes& out, std::uint8_t value) { out.push_back(value); }

void PutU16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(Bytes& out, std::uint32_t value) {
  PutU16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  PutU16(out, static_cast<std::uint16_t>(value >> 16));
}

void PutI16(Bytes& out, std::int16_t value) {
  PutU16(out, static_cast<std::uint16_t>(value));
}

// Template strings are UTF-16; ours are ASCII, one code unit a character.
void PutText(Bytes& out, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    PutU16(out, static_cast<unsigned char>(*c));
  }
  PutU16(out, 0);
}

void AlignTo4(Bytes& out) {
  while (out.size() % 4 != 0) {
    out.push_back(0);
  }
}

struct Part {
  std::size_t begin;
  std::string what;
};

// The extended dialog template (DLGTEMPLATEEX and one DLGITEMTEMPLATEEX per
// control), built field by field. parts records where each piece starts, to
// say which control a difference lies in.
Bytes BuildDialogTemplate(std::vector<Part>* parts) {
  Bytes out;
  parts->push_back({0, "header"});
  PutU16(out, 1);           // dlgVer
  PutU16(out, 0xFFFF);      // signature: extended template
  PutU32(out, 0);           // helpID
  PutU32(out, 0x00000100);  // exStyle: WS_EX_WINDOWEDGE
  // WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER |
  // DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS
  PutU32(out, 0x80CA08C8);
  PutU16(out, static_cast<std::uint16_t>(std::size(kControls)));  // cDlgItems
  PutI16(out, 0);                                                 // x
  PutI16(out, 0);                                                 // y
  PutI16(out, 297);                                               // cx
  PutI16(out, 125);                                               // cy
  PutU16(out, 0);                                                 // no menu
  PutU16(out, 0);  // the platform's dialog class
  PutText(out, "Daily Calorie Needs Calculator");
  PutU16(out, 8);    // point size
  PutU16(out, 400);  // FW_NORMAL
  PutU8(out, 0);     // not italic
  PutU8(out, 1);     // DEFAULT_CHARSET
  PutText(out, "MS Shell Dlg");
  for (const ControlRow& control : kControls) {
    AlignTo4(out);
    parts->push_back({out.size(), control.name});
    PutU32(out, 0);  // helpID
    PutU32(out, 0);  // exStyle
    PutU32(out, control.style);
    PutI16(out, control.x);
    PutI16(out, control.y);
    PutI16(out, control.width);
    PutI16(out, control.height);
    PutU32(out, control.id);
    PutU16(out, 0xFFFF);  // class by ordinal
    PutU16(out, control.classOrdinal);
    PutText(out, control.text);
    PutU16(out, 0);  // no creation data
  }
  return out;
}

TEST_P(ExeImage, DialogTemplateMatchesTheControlTable) {
  const Bytes& actual = Get(kRtDialog, IDD_CALCULATOR).data;
  std::vector<Part> parts;
  const Bytes expected = BuildDialogTemplate(&parts);

  EXPECT_EQ(actual.size(), expected.size()) << "template size";
  const auto mismatch = std::mismatch(expected.begin(), expected.end(),
                                      actual.begin(), actual.end());
  if (mismatch.first != expected.end() && mismatch.second != actual.end()) {
    const std::size_t at =
        static_cast<std::size_t>(mismatch.first - expected.begin());
    const Part* in = &parts.front();
    for (const Part& part : parts) {
      if (part.begin <= at) {
        in = &part;
      }
    }
    ADD_FAILURE() << "first difference at byte " << at << " (" << in->what
                  << ", offset " << at - in->begin << "): expected 0x"
                  << std::hex << int{*mismatch.first} << ", found 0x"
                  << int{*mismatch.second};
  }
}

// ---------------------------------------------------------------------------
// Icon

struct Field {
  const char* name;
  std::size_t offset;
  std::size_t width;
  std::uint32_t expected;
};

void ExpectFields(const Bytes& data, const Field* fields, std::size_t count) {
  Region region{&data, 0, data.size(), true};
  for (std::size_t i = 0; i < count; ++i) {
    const Field& field = fields[i];
    EXPECT_EQ(ReadLe(region, field.offset, field.width), field.expected)
        << field.name;
  }
  EXPECT_TRUE(region.ok) << "structure cut short";
}

constexpr std::uint32_t kIconImageSize = 744;

TEST_P(ExeImage, IconGroupListsOne32x32SixteenColourImage) {
  const Bytes& group = Get(kRtGroupIcon, IDI_CALCULATOR).data;
  // GRPICONDIR with one GRPICONDIRENTRY.
  const Field fields[] = {
      {"reserved", 0, 2, 0},
      {"type (icon)", 2, 2, 1},
      {"image count", 4, 2, 1},
      {"width", 6, 1, 32},
      {"height", 7, 1, 32},
      {"colour count", 8, 1, 16},
      {"reserved byte", 9, 1, 0},
      {"planes", 10, 2, 1},
      {"bits per pixel", 12, 2, 4},
      {"image bytes", 14, 4, kIconImageSize},
      {"image number", 18, 2, kIconImageId},
  };
  EXPECT_EQ(group.size(), 20u);
  ExpectFields(group, fields, std::size(fields));
  EXPECT_EQ(Get(kRtIcon, kIconImageId).data.size(), kIconImageSize)
      << "the image the group points at";
}

constexpr std::size_t kPaletteOffset = 40;
constexpr std::size_t kPixelsOffset = kPaletteOffset + 16 * 4;
constexpr std::size_t kMaskOffset = kPixelsOffset + 32 * 16;

TEST_P(ExeImage, IconImageHasTheStandardSixteenColourFormat) {
  const Bytes& icon = Get(kRtIcon, kIconImageId).data;
  ASSERT_EQ(icon.size(), kIconImageSize);
  // BITMAPINFOHEADER; the height counts the colour bitmap and the mask.
  const Field header[] = {
      {"header size", 0, 4, 40},    {"width", 4, 4, 32},
      {"height", 8, 4, 64},         {"planes", 12, 2, 1},
      {"bits per pixel", 14, 2, 4}, {"compression (BI_RGB)", 16, 4, 0},
  };
  ExpectFields(icon, header, std::size(header));
  EXPECT_EQ(kMaskOffset + 32 * 4, kIconImageSize);

  struct Colour {
    const char* name;
    std::uint8_t red, green, blue;
  };
  const Colour palette[] = {
      {"black", 0x00, 0x00, 0x00}, {"maroon", 0x80, 0x00, 0x00},
      {"green", 0x00, 0x80, 0x00}, {"olive", 0x80, 0x80, 0x00},
      {"navy", 0x00, 0x00, 0x80},  {"purple", 0x80, 0x00, 0x80},
      {"teal", 0x00, 0x80, 0x80},  {"silver", 0xC0, 0xC0, 0xC0},
      {"grey", 0x80, 0x80, 0x80},  {"red", 0xFF, 0x00, 0x00},
      {"lime", 0x00, 0xFF, 0x00},  {"yellow", 0xFF, 0xFF, 0x00},
      {"blue", 0x00, 0x00, 0xFF},  {"fuchsia", 0xFF, 0x00, 0xFF},
      {"aqua", 0x00, 0xFF, 0xFF},  {"white", 0xFF, 0xFF, 0xFF},
  };
  for (std::size_t i = 0; i < std::size(palette); ++i) {
    const Colour& c = palette[i];
    SCOPED_TRACE(c.name);
    const std::size_t at = kPaletteOffset + 4 * i;  // RGBQUAD: blue first
    EXPECT_EQ(icon[at], c.blue);
    EXPECT_EQ(icon[at + 1], c.green);
    EXPECT_EQ(icon[at + 2], c.red);
    EXPECT_EQ(icon[at + 3], 0);
  }
}

// Colour index and transparency of pixel (x, y), y counted from the top;
// both bitmaps are stored bottom row first.
std::uint8_t IconColour(const Bytes& icon, std::size_t x, std::size_t y) {
  const std::uint8_t pair = icon[kPixelsOffset + (31 - y) * 16 + x / 2];
  return static_cast<std::uint8_t>(x % 2 == 0 ? pair >> 4 : pair & 0x0F);
}

bool IconTransparent(const Bytes& icon, std::size_t x, std::size_t y) {
  const std::uint8_t bits = icon[kMaskOffset + (31 - y) * 4 + x / 8];
  return ((bits >> (7 - x % 8)) & 1) != 0;
}

TEST_P(ExeImage, IconShowsABlueCalculatorOnATransparentGround) {
  const Bytes& icon = Get(kRtIcon, kIconImageId).data;
  ASSERT_EQ(icon.size(), kIconImageSize);
  constexpr std::uint8_t kBlack = 0, kNavy = 4, kSilver = 7, kBlue = 12,
                         kAqua = 14;
  std::size_t left = 32, right = 0, top = 32, bottom = 0;
  std::size_t counts[16] = {};
  for (std::size_t y = 0; y < 32; ++y) {
    for (std::size_t x = 0; x < 32; ++x) {
      const std::uint8_t colour = IconColour(icon, x, y);
      if (IconTransparent(icon, x, y)) {
        // Colour 0 under the mask leaves the background as it is; any
        // other colour would invert it.
        EXPECT_EQ(colour, 0) << "transparent pixel " << x << "," << y;
        continue;
      }
      ++counts[colour];
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(right + 1 - left, 31u) << "calculator width";
  EXPECT_EQ(bottom + 1 - top, 21u) << "calculator height";
  EXPECT_EQ(top, 5u) << "empty rows above";
  EXPECT_EQ(31 - bottom, 6u) << "empty rows below";

  const std::uint8_t used[] = {kBlack, kNavy, kSilver, kBlue, kAqua};
  for (std::uint8_t colour = 0; colour < 16; ++colour) {
    const bool expectedColour =
        std::find(std::begin(used), std::end(used), colour) != std::end(used);
    EXPECT_EQ(counts[colour] != 0, expectedColour) << "colour " << +colour;
  }
  EXPECT_EQ(std::max_element(std::begin(counts), std::end(counts)) -
                std::begin(counts),
            std::ptrdiff_t{kBlue})
      << "the body is blue";
}

// ---------------------------------------------------------------------------
// Manifest

enum class XmlKind { Declaration, Start, End, Text };

struct XmlEvent {
  XmlKind kind;
  std::string name;  // element name, or the text of a Text event
  std::vector<std::pair<std::string, std::string>> attributes;
};

bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':';
}

// Just enough XML for a manifest: a declaration, elements with quoted
// attributes, and text. Comments, entities and the like are refused, since
// the manifest has none.
bool TokenizeXml(const std::string& text, std::vector<XmlEvent>* events,
                 std::string* error) {
  std::size_t i = 0;
  const auto skipSpace = [&] {
    while (i < text.size() && IsXmlSpace(text[i])) {
      ++i;
    }
  };
  const auto readName = [&] {
    const std::size_t start = i;
    while (i < text.size() && IsNameChar(text[i])) {
      ++i;
    }
    return text.substr(start, i - start);
  };
  while (i < text.size()) {
    if (text[i] != '<') {
      const std::size_t end = std::min(text.find('<', i), text.size());
      std::string chunk = text.substr(i, end - i);
      i = end;
      const std::size_t first = chunk.find_first_not_of(" \t\r\n");
      if (first == std::string::npos) {
        continue;
      }
      chunk =
          chunk.substr(first, chunk.find_last_not_of(" \t\r\n") + 1 - first);
      if (chunk.find('&') != std::string::npos) {
        return Fail(error, "entity in text");
      }
      events->push_back({XmlKind::Text, chunk, {}});
      continue;
    }
    ++i;
    XmlEvent event{XmlKind::Start, "", {}};
    if (i < text.size() && text[i] == '?') {
      event.kind = XmlKind::Declaration;
      ++i;
    } else if (i < text.size() && text[i] == '/') {
      event.kind = XmlKind::End;
      ++i;
    }
    event.name = readName();
    if (event.name.empty()) {
      return Fail(error,
                  "markup that is not an element at " + std::to_string(i));
    }
    for (;;) {
      skipSpace();
      if (i >= text.size()) {
        return Fail(error, "unterminated <" + event.name);
      }
      if (event.kind == XmlKind::Declaration && text.compare(i, 2, "?>") == 0) {
        i += 2;
        events->push_back(event);
        break;
      }
      if (event.kind == XmlKind::Start && text.compare(i, 2, "/>") == 0) {
        i += 2;
        events->push_back(event);
        events->push_back({XmlKind::End, event.name, {}});
        break;
      }
      if (text[i] == '>' && event.kind != XmlKind::Declaration) {
        ++i;
        events->push_back(event);
        break;
      }
      if (event.kind == XmlKind::End) {
        return Fail(error, "attribute in </" + event.name + ">");
      }
      std::string name = readName();
      skipSpace();
      if (name.empty() || i >= text.size() || text[i] != '=') {
        return Fail(error, "malformed attribute in <" + event.name);
      }
      ++i;
      skipSpace();
      if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) {
        return Fail(error, "unquoted attribute " + name);
      }
      const char quote = text[i++];
      const std::size_t close = text.find(quote, i);
      if (close == std::string::npos) {
        return Fail(error, "unterminated attribute " + name);
      }
      std::string value = text.substr(i, close - i);
      i = close + 1;
      if (value.find_first_of("&<") != std::string::npos) {
        return Fail(error, "entity in attribute " + name);
      }
      event.attributes.emplace_back(std::move(name), std::move(value));
    }
  }
  return true;
}

std::string Describe(const XmlEvent& event) {
  switch (event.kind) {
    case XmlKind::Text:
      return "text \"" + event.name + "\"";
    case XmlKind::End:
      return "</" + event.name + ">";
    case XmlKind::Declaration:
    case XmlKind::Start: {
      std::string out =
          (event.kind == XmlKind::Declaration ? "<?" : "<") + event.name;
      for (const auto& attribute : event.attributes) {
        out += " " + attribute.first + "=\"" + attribute.second + "\"";
      }
      return out + (event.kind == XmlKind::Declaration ? "?>" : ">");
    }
  }
  return "?";
}

// Stands for the description's text, which is free but must be one line.
const char kAnyOneLine[] = "\n";

bool Matches(const XmlEvent& expected, const XmlEvent& actual) {
  if (expected.kind == XmlKind::Text && expected.name == kAnyOneLine) {
    return actual.kind == XmlKind::Text && !actual.name.empty() &&
           actual.name.find_first_of("\r\n") == std::string::npos;
  }
  return expected.kind == actual.kind && expected.name == actual.name &&
         expected.attributes == actual.attributes;
}

std::string FileName(const std::string& path) {
  return path.substr(path.find_last_of("/\\") + 1);
}

TEST_P(ExeImage, ManifestSelectsCommonControls6) {
  const Bytes& data = Get(kRtManifest, kManifestId).data;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::uint8_t c = data[i];
    ASSERT_TRUE((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r')
        << "byte " << i << " (0x" << std::hex << int{c}
        << ") is not plain ASCII text";
  }
  std::vector<XmlEvent> events;
  std::string error;
  ASSERT_TRUE(
      TokenizeXml(std::string(data.begin(), data.end()), &events, &error))
      << error;

  using K = XmlKind;
  const std::vector<XmlEvent> expected = {
      {K::Declaration,
       "xml",
       {{"version", "1.0"}, {"encoding", "UTF-8"}, {"standalone", "yes"}}},
      {K::Start,
       "assembly",
       {{"xmlns", "urn:schemas-microsoft-com:asm.v1"},
        {"manifestVersion", "1.0"}}},
      {K::Start,
       "assemblyIdentity",
       {{"processorArchitecture", "x86"},
        {"version", "5.1.0.0"},
        {"type", "win32"},
        {"name", FileName(GetParam())}}},
      {K::End, "assemblyIdentity", {}},
      {K::Start, "description", {}},
      {K::Text, kAnyOneLine, {}},
      {K::End, "description", {}},
      {K::Start, "dependency", {}},
      {K::Start, "dependentAssembly", {}},
      {K::Start,
       "assemblyIdentity",
       {{"type", "win32"},
        {"name", "Microsoft.Windows.Common-Controls"},
        {"version", "6.0.0.0"},
        {"publicKeyToken", "6595b64144ccf1df"},
        {"language", "*"},
        {"processorArchitecture", "x86"}}},
      {K::End, "assemblyIdentity", {}},
      {K::End, "dependentAssembly", {}},
      {K::End, "dependency", {}},
      {K::End, "assembly", {}},
  };
  EXPECT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < std::min(events.size(), expected.size()); ++i) {
    EXPECT_TRUE(Matches(expected[i], events[i]))
        << "item " << i << ": expected " << Describe(expected[i]) << ", found "
        << Describe(events[i]);
  }
}

// ---------------------------------------------------------------------------
// The reader itself: a damaged file must be refused, not read past its end.

// On the fixture's exe, read whole and parsed.
class ExeImageReader : public ExeImage {};

TEST_P(ExeImageReader, RefusesTruncatedImages) {
  std::string error;
  const Section* resources = nullptr;
  for (const Section& section : image.sections) {
    if (section.name == ".rsrc") {
      resources = &section;
    }
  }
  ASSERT_NE(resources, nullptr);

  Region whole{&file, 0, file.size(), true};
  const std::size_t optionalHeader = U32(whole, 0x3C) + 24;
  ASSERT_TRUE(whole.ok);

  struct Cut {
    const char* name;
    std::size_t length;
  };
  const Cut cuts[] = {
      {"empty file", 0},
      {"DOS header only", 64},
      {"optional header cut short", optionalHeader + 80},
      {"headers without section data", image.sections.front().rawOffset},
      {"resource section cut short",
       resources->rawOffset + resources->rawSize - 1},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    ASSERT_LT(cut.length, file.size());
    const Bytes truncated(
        file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut.length));
    PeImage partial;
    EXPECT_FALSE(ParsePe(truncated, &partial, &error));
  }
}

// A block's size says where the next one starts: one too small to hold its
// own header (0 would never move on) or running past the directory ends the
// reading.
TEST_P(ExeImageReader, RefusesMalformedRelocationBlocks) {
  std::string error;
  ASSERT_FALSE(image.relocations.empty());
  const std::size_t sizeField = image.relocations.front().headerOffset + 4;

  struct Size {
    const char* name;
    std::uint32_t value;
  };
  const Size sizes[] = {
      {"no room for its header", 0},
      {"past the directory", image.relocationSize + 8},
  };
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.name);
    Bytes copy = file;
    PutLe(copy, sizeField, 4, size.value);
    PeImage damaged;
    EXPECT_FALSE(ParsePe(copy, &damaged, &error));
  }
}

INSTANTIATE_TEST_SUITE_P(Exe, ExeImage, ::testing::ValuesIn(ExePaths()),
                         ExeLabel);
INSTANTIATE_TEST_SUITE_P(Exe, ExeImageReader, ::testing::ValuesIn(ExePaths()),
                         ExeLabel);

}  // namespace
