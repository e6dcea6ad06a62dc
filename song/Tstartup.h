#pragma once
// The content a new song is filled with at start-up: a test phrase, eight measures, a text, scale
// and chord scenes, two sequencer, two arranger and two rhythm tracks, all drawn from the start-up
// generator with fixed seeds, so every start gives the same song.
class TSong;

// Fills a new song. Steps are drawn over the new measures' length while the per-step lists keep
// the length the song was built with; what falls outside them is not stored.
void FillStartupContent(TSong& song);
