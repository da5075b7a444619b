/*
 * Builds the exit-status help text wrapped to `width` columns, laying out each status's number and
 * meaning word by word and breaking before a word that would pass the width.
 */
#include "basis/ExitStatus.h"

#include <algorithm>
#include <cstddef>

#include "basis/Columns.h"

std::string ExitStatusText(std::size_t width) {
    std::string text;
    std::string line = "exit status:";
    auto add = [&](const std::string& word) {
        if (TextColumns(line) + 1 + TextColumns(word) > width) {
            text += line + "\n";
            // Continuation lines start with one space, and the " " added below makes that two.
            line = " ";
        }
        line += " " + word;
    };
    for (std::size_t i = 0; i < ExitStatuses.size(); ++i) {
        // Every meaning but the last ends in a comma.
        const std::string meaning = std::string(ExitStatuses[i].meaning) + (i + 1 < ExitStatuses.size() ? "," : "");
        // The number stays on the line of its meaning's first word.
        std::string word = std::to_string(StatusCode(ExitStatuses[i].status)) + " ";
        for (std::size_t start = 0; start < meaning.size();) {
            const std::size_t end = std::min(meaning.find(' ', start), meaning.size());
            add(word + meaning.substr(start, end - start));
            word.clear();
            start = end + 1;
        }
    }
    return text + line + "\n";
}
