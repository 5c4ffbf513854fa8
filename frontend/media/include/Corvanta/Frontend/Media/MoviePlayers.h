// Installs the Ogg player as the player of movie pictures (TheoraImage).
#pragma once

namespace Corvanta::Frontend {

// At start-up, on the main thread, before the first movie picture is used.
void InstallOggMoviePlayer();

}  // namespace Corvanta::Frontend
