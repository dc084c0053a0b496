// The benchmark's figures, one file each; each prints its heading and its
// lines through Print.
#pragma once

// 1. ordinary tick vs its floor (figure_tick.cpp)
void FigureTick();
// 2. Windows Terminal search vs a walk of every top-level window, and the
// search for another pseudo-console terminal vs a walk reading each window's
// class, process and styles (figure_winterm_search.cpp)
void FigureWinTermSearch();
// 3. reaction time of the real timer (figure_reaction.cpp)
void FigureReaction();
// 4. load vs its floor (figure_load.cpp)
void FigureLoad();
// 5. footprint after 100,000 ticks with window churn (figure_footprint.cpp)
void FigureFootprint();
