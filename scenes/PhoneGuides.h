#pragma once

// Where a phone's player covers a portrait picture held upright, as shares of the picture's height.
// At the top its bar (back, the streamer's avatar with the follow button, the viewers) takes about
// 10 %: some 190 of 1920 px on a 1080-wide screen, with the phone's status bar above it. At the
// bottom the comments scroll over the picture and the bar with the input, the gifts and sharing
// lies below them: about a quarter. What matters to the streamer stays between the two.
constexpr double PhoneTopCoverShare = 0.10;
constexpr double PhoneBottomCoverShare = 0.25;
