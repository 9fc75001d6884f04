/*
 * Loads a plug-in shared object with dlopen and resolves its two entry functions and its
 * property-list data by symbol name. It also reads the same file's bytes as a 64-bit ELF image to
 * list the symbols it defines. The two paths share no state: openPluginFile leaves the library
 * mapped, while definedSymbols reads the file again on each call. exportedSymbols narrows that
 * list to the dynamic symbol table and sorts the names.
 */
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
    // RTLD_NOW resolves every undefined symbol at load time, so a missing dependency fails here
    // with dlerror's text rather than at a later call. RTLD_LOCAL keeps the plug-in's symbols out
    // of the global namespace.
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

std::vector<std::pair<std::string, uint64_t>> definedSymbols(const std::filesystem::path& file, uint32_t tableType)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::pair<std::string, uint64_t>> symbols;
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return symbols;
    auto header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    auto sectionAt = [&](size_t index) {
        return reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff + index * header->e_shentsize);
    };
    // Every section header must lie inside the file before any is read. For example, e_shoff 4096
    // with 30 headers of 64 bytes needs at least 4096 + 1920 = 6016 bytes.
    if (header->e_shoff + static_cast<uint64_t>(header->e_shnum) * header->e_shentsize > bytes.size())
        return symbols;
    for (size_t i = 0; i < header->e_shnum; ++i) {
        const Elf64_Shdr* table = sectionAt(i);
        if (table->sh_type != tableType || table->sh_link >= header->e_shnum)
            continue;
        const Elf64_Shdr* strings = sectionAt(table->sh_link);
        // A table running past the end of the file stops the whole scan and returns the symbols
        // gathered so far.
        if (table->sh_offset + table->sh_size > bytes.size() || strings->sh_offset + strings->sh_size > bytes.size())
            return symbols;
        size_t count = table->sh_size / sizeof(Elf64_Sym);
        for (size_t k = 0; k < count; ++k) {
            auto symbol = reinterpret_cast<const Elf64_Sym*>(bytes.data() + table->sh_offset + k * sizeof(Elf64_Sym));
            // Skips undefined symbols (imports), symbols with name offset 0, and names whose
            // offset lies outside the string table.
            if (symbol->st_shndx == SHN_UNDEF || symbol->st_name == 0 || symbol->st_name >= strings->sh_size)
                continue;
            symbols.emplace_back(bytes.data() + strings->sh_offset + symbol->st_name, symbol->st_value);
        }
    }
    return symbols;
}

std::vector<std::string> exportedSymbols(const std::filesystem::path& file)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : definedSymbols(file, SHT_DYNSYM))
        names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testhost
