// Why presets refuse a name, a text, a save or a removal, and what a save or a removal did, as
// data: each kind with the facts its sentence needs. The edges word them (words/PresetWords).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "basis/FileProblem.h"
#include "checker/SettingsCheck.h"

enum class PresetProblemKind {
    NameEmpty,             // no name was given
    NameTooLong,           // `count` bytes long, more than `limit`
    NameCharacter,         // holds `character` (as typed), or the byte `byte` of no text when `character` is empty
    NameEndsInDotOrSpace,  // Windows drops a dot or a space that ends a file name
    NameDevice,            // `name` is a Windows device's name; `spacesDropped`: once the spaces after it are gone
    NoSuchPreset,          // no preset `name` in the folder `path`
    Exists,                // a preset `name` is there already, and replacing it was not asked
    NamesSeveral,          // `name` is spelt as none of `names`, which differ only in case
    FolderUnreadable,      // the presets folder `path` cannot be read
    FolderNotWritable,     // the presets folder `path` may not be written to
    FolderBusy,            // another run kept the presets folder `path` busy for too long
    FolderTurnTaken,       // another preset of `path` is being saved or deleted right now (no waiting asked)
    FolderIsLink,          // the presets folder `path` is a link, never followed
    NotAFolder,            // `path`, where the presets folder goes, is no folder
    ReadOnly,              // the preset's file `path` is marked read-only
    FileProblem,           // the file layer's refusal: `file` says what it met
    TextTooLarge,          // the text is `count` bytes long, more than `limit` bytes
    TextBlank,             // the text is empty or nothing but blanks
    TextWarning,           // the checker warns about the text: `warning`; in the preset's file `path` when set
    ShareCutOff,           // the shared text stops after setting `count` of the `limit` its header counts
    ShareMoreThanCounted,  // the shared text holds `count` settings where its header counts `limit`
};

// A checker warning about a preset's or a shared text's line, or about the text as a whole.
struct PresetTextWarning {
    Note note;                          // the warning itself
    std::optional<PieceVerdict> piece;  // the line it is about; none for the whole text
    bool summary = false;               // stands for the piece's repetitions that are not shown
};

struct PresetProblem {
    PresetProblemKind kind = PresetProblemKind::FileProblem;
    std::string name = {};                // the name given, or the preset's as its file spells it
    std::filesystem::path path = {};      // the folder or the file concerned
    std::vector<std::string> names = {};  // NamesSeveral
    std::uint64_t count = 0;              // a length or a count of settings, as the kind says
    std::uint64_t limit = 0;
    std::string character = {};           // NameCharacter
    unsigned byte = 0;                    // NameCharacter
    bool spacesDropped = false;           // NameDevice
    std::optional<PresetTextWarning> warning = {};  // TextWarning
    ::FileProblem file = {};              // FileProblem
};

// What a save or a removal did.
enum class PresetDoneKind { Saved, Replaced, Deleted };

struct PresetDone {
    PresetDoneKind kind = PresetDoneKind::Saved;
    std::string name;             // as its file spells it
    std::filesystem::path path;   // the preset's file
    std::size_t differing = 0;    // Saved, Replaced: the settings that differ from their defaults
};
