/*
 * Looks up English sentences by key in one constant table of key and sentence pairs. Keys follow
 * the option table's help and message names. A missing-argument refusal specific to an option is
 * keyed as its help key plus ".missing", beside the generic "missing" entry. Placeholders in
 * braces, such as {option}, are returned untouched for the caller to fill in.
 */
#include "program/OptionWords.h"

#include <array>
#include <utility>

namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// Help texts have no line breaks: the usage wraps them to the console's width.
constexpr std::array Words{
    Entry{"usage", "usage: {program} [OPTION...] [GAME_FOLDER | SETTINGS_FILE]"},
    Entry{"help.game-folder", "the folder of the game's executable (default: the folder this checker lies in)"},
    Entry{"help.settings-file", "a settings file to check on its own"},

    Entry{"group.report", "the report, and what follows it:"},
    Entry{"help.all", "also show every line's verdict and the values of all 59 settings"},
    Entry{"help.html", "also write the report as a web page to PAGE"},
    Entry{"help.no-wait", "do not wait for Enter at the end"},
    Entry{"help.page",
          "then show the settings page in your web browser, to see and change the settings file there; only this "
          "computer can open it. Ctrl+C stops it. Started by a double click, the checker shows this page by itself "
          "until its window closes"},
    Entry{"help.no-browser", "with --page: only show the page's address, to open it in a browser yourself"},
    Entry{"help.keys",
          "then keep system-wide keys that change the look while the game has the focus (Windows, or the Windows "
          "checker under Wine in the game's own Wine prefix): Ctrl+Shift+F1 to F9 apply the presets numbered 1 to 9, "
          "F10 puts every setting at its default, F11 applies the next numbered preset; a number key pressed again "
          "while its look is on goes back to the look before it. Until this window closes or Ctrl+C"},
    Entry{"help.key-modifiers", "with --keys or --page: hold these instead of Ctrl+Shift, such as ctrl+alt+shift"},
    Entry{"help.help", "show this text"},
    Entry{"help.version", "show the checker's version"},

    Entry{"group.change", "changing the settings file the plug-in uses (all changes of one command make one new version):"},
    Entry{"help.set",
          "a float as a decimal number (PickupSize=1.5), a colour entry as its five fields (\"PickupColor_5=255 0 0 0 "
          "1\") or #RRGGBB for channel0 to channel2"},
    Entry{"help.reset", "write the key's default into the line that sets it"},
    Entry{"help.expect", "change nothing unless the file is still this version (the report shows it)"},

    Entry{"group.presets", "presets, kept in the folder Glimmerward-presets beside the settings file:"},
    Entry{"help.presets", "list them, with their key numbers (1 to 9)"},
    Entry{"help.save-preset",
          "save the current settings as preset NAME; NAME has letters, digits, spaces and - _ ( ) ., at most 64"},
    Entry{"help.replace", "with --save-preset: save over a preset of that name"},
    Entry{"help.apply-preset", "make every setting the preset's value, the ones it leaves out their defaults"},
    Entry{"help.export",
          "print preset NAME (without NAME: the current settings) as a text to share; an existing folder or file, or a "
          "path, after it is no NAME"},
    Entry{"help.import", "apply a shared text from FILE, or, for -, from standard input"},

    Entry{"group.history",
          "history, kept in the folder Glimmerward-history beside the settings file (each change made with the checker "
          "or its page keeps the version it replaces):"},
    Entry{"help.history", "list the changes, newest first, with the version each one made"},
    Entry{"help.restore", "put the settings file back to that version, as one more change"},

    // An option given without its argument: the option's own words where it has them.
    Entry{"missing", "{option} needs {argument}"},
    Entry{"help.html.missing", "{option} needs the name of the page to write, as in {option} report.html"},
    Entry{"help.key-modifiers.missing", "{option} needs the modifiers, as in {option} ctrl+alt+shift"},
    Entry{"help.set.missing", "{option} needs a value, as in {option} PickupSize=1.5"},
    Entry{"help.reset.missing", "{option} needs a value, as in {option} PickupSize"},
    Entry{"help.expect.missing", "{option} needs a value, as in {option} 0123456789abcdef"},
    Entry{"help.restore.missing", "{option} needs a value, as in {option} 0123456789abcdef"},
    Entry{"help.save-preset.missing", "{option} needs the preset's name, as in {option} \"Night look\""},
    Entry{"help.apply-preset.missing", "{option} needs the preset's name, as in {option} \"Night look\""},
    Entry{"help.import.missing",
          "{option} needs the file that holds the shared text, or - to read it from standard input"},

    Entry{"refusal.unknown", "unknown option {option}"},
    Entry{"refusal.two-targets", "give one game folder or settings file, not both {first} and {second}"},
    Entry{"refusal.once", "give one {option} at a time"},
    Entry{"refusal.one-of-group", "give one of {options} at a time, not also {option}"},
    Entry{"refusal.needs", "{option} goes with {options}"},
    Entry{"refusal.without", "{option} goes with no {other}"},
    Entry{"refusal.only", "{option} goes with no other option but {options}: not with {other}"},
    Entry{"refusal.no-key-value", "\"{value}\" is no KEY=VALUE"},
    Entry{"nothing-changed", "nothing was changed"},
    Entry{"nothing-saved", "no preset was saved"},
    Entry{"nothing-exported", "nothing was exported"},
    Entry{"list.or", "{list} or {last}"},
    Entry{"list.and", "{list} and {last}"},
};

}  // namespace

// The returned view points into string literals held by a constexpr array, so it stays valid for
// the whole run and needs no copy. No sentence in the table is empty, so an empty result can only
// mean the key is absent.
std::string_view OptionWords(std::string_view key) {
    // A linear scan in table order over about fifty entries, comparing contents, not pointers. If
    // a key were listed twice, the first entry would win and the second would never be returned.
    for (const auto& [entryKey, sentence] : Words) {
        // Exact, case-sensitive, full-length match: "help.set" does not return the sentence of
        // "help.set.missing", nor the reverse. For "help.set.missing" the result is "{option}
        // needs a value, as in {option} PickupSize=1.5", with both placeholders left in place.
        if (entryKey == key) return sentence;
    }
    // A default-constructed view has size zero, so callers can test the result with empty().
    return {};
}
