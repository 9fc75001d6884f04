#include "PluginFile.h"

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testhost {

std::optional<PluginEntryPoints> openPluginFile(const std::filesystem::path& file, std::string& error)
{
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        error = reason ? reason : "dlopen failed";
        return std::nullopt;
    }
    PluginEntryPoints entry;
    entry.effectMain = reinterpret_cast<PF_EffectMainFunction>(dlsym(library, PF_EFFECT_MAIN_SYMBOL));
    entry.dataEntry = reinterpret_cast<PF_PluginDataEntryFunction>(dlsym(library, PF_DATA_ENTRY_SYMBOL));
    entry.propertyList = static_cast<const PF_ResourceRecord*>(dlsym(library, PF_PIPL_SYMBOL));
    if (!entry.effectMain || !entry.dataEntry || !entry.propertyList) {
        error = "the file lacks one of " + std::string(PF_EFFECT_MAIN_SYMBOL) + ", " + PF_DATA_ENTRY_SYMBOL + ", " +
                PF_PIPL_SYMBOL;
        return std::nullopt;
    }
    return entry;
}

std::vector<std::string> exportedSymbols(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return names;
    auto header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    auto sectionAt = [&](size_t index) {
        return reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff + index * header->e_shentsize);
    };
    if (header->e_shoff + static_cast<uint64_t>(header->e_shnum) * header->e_shentsize > bytes.size())
        return names;
    for (size_t i = 0; i < header->e_shnum; ++i) {
        const Elf64_Shdr* symbols = sectionAt(i);
        if (symbols->sh_type != SHT_DYNSYM || symbols->sh_link >= header->e_shnum)
            continue;
        const Elf64_Shdr* strings = sectionAt(symbols->sh_link);
        if (symbols->sh_offset + symbols->sh_size > bytes.size() || strings->sh_offset + strings->sh_size > bytes.size())
            return names;
        size_t count = symbols->sh_size / sizeof(Elf64_Sym);
        for (size_t k = 0; k < count; ++k) {
            auto symbol =
                reinterpret_cast<const Elf64_Sym*>(bytes.data() + symbols->sh_offset + k * sizeof(Elf64_Sym));
            if (symbol->st_shndx == SHN_UNDEF || symbol->st_name == 0 || symbol->st_name >= strings->sh_size)
                continue;
            names.emplace_back(bytes.data() + strings->sh_offset + symbol->st_name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testhost
