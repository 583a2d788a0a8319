/*
 * Makes film code tables for the read options; tables of film parameters or the identity are kept
 * in a locked map keyed by the choice.
 */
#include "imageformats/film_scan.h"

#include <map>
#include <mutex>
#include <tuple>

namespace Nelo {

namespace {

using ChoiceKey = std::tuple<bool, int, int, int, float, float>;

// Enough for every choice a session uses; forgotten all at once beyond it.
constexpr std::size_t MAX_KEPT = 64;

}  // namespace

std::shared_ptr<const FilmCodeTables> FilmCodeTablesFor(const Resources& options) {
    const LutChoice choice = Lut::ChooseFromReadOptions(&options);
    // A chosen curve file bypasses the map entirely.
    if (!choice.path.empty()) return std::make_shared<const FilmCodeTables>(Lut::FromChoice(choice));
    const FilmParameters& film = choice.film;
    // Every identity choice shares one key, whatever its film parameters.
    const ChoiceKey key = choice.identity ? ChoiceKey(true, 0, 0, 0, 0.0f, 0.0f)
                                          : ChoiceKey(false, film.black, film.white, film.softClip,
                                                      film.displayGamma, film.negativeGamma);
    static std::mutex mutex;
    static std::map<ChoiceKey, std::shared_ptr<const FilmCodeTables>> kept;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = kept.find(key);
        if (found != kept.end()) return found->second;
    }
    // Built unlocked, so concurrent reads of one new choice may both build; emplace keeps the
    // first stored, each read returns its own.
    auto tables = std::make_shared<const FilmCodeTables>(Lut::FromChoice(choice));
    const std::lock_guard<std::mutex> lock(mutex);
    if (kept.size() >= MAX_KEPT) kept.clear();
    kept.emplace(key, tables);
    return tables;
}

}  // namespace Nelo
