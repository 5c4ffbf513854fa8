// The demo's sounds, music and movie, made at build time: the installer's seven interface sounds
// as short generated tones, the pages' music, and a movie with its sound track. Each is an Ogg
// member of the bootstrap archive; the installer serves the interface sounds, asked for by their
// ".wav" names, from their ".ogg" members. The same build gives the same bytes.
#pragma once
#include <string>
#include <vector>

#include "DemoProduct.h"

namespace DemoTools::Media {

// Where the pages find them (data-file names).
// Ogg Vorbis, stereo, looping seamlessly. Its extension is not "ogg", which extraction would turn
// into a WAV file: the pages' music plays through the Ogg player's stream.
constexpr const char* kMusic = "Audio\\Music.oga";
constexpr const char* kMovie = "Movies\\Intro.ogv";  // Theora with a Vorbis track

// Every sound, the music and the movie, appended to the tome's entries under "InstallCD\ALL\";
// false with a reason when an encoder refuses.
[[nodiscard]] bool Add(std::vector<Product::Entry>* tome, std::string* error);

}  // namespace DemoTools::Media
