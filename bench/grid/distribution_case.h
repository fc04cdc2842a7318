// The distribution case of the grid benchmark: the distribution tab over 5,000 photo records
// whose 300 px thumbnails the store's download server serves.
//   - first paint: from LoadDistribution (the page sends it as the last step of its
//     construction, which is timed apart, as the raw panel's page is made before its clock) to
//     the end of the grid's first painted frame, and the part of it after the loaded state, the
//     medians of three showings with a container of their own (aims: under 300 ms, at most 1.5
//     times the raw panel's first paint at 5,000 files);
//   - the grid scrolled to its end, each step waiting for the thumbnails in view: resident memory
//     before and at its peak (aim: flat) and the longest UI-thread stall;
//   - an upload run of 20 of the given photos with the tab showing: the longest UI-thread stall
//     on a 10 ms beat while the container publishes its states (aim: none over 50 ms).
#pragma once

#include "screen_measure.h"

#include <QCoroTask>
#include <QStringList>

namespace kv::bench {

constexpr int kDistributionPhotos = 5000;
constexpr int kDistributionUploads = 20;
constexpr int kDistributionShowings = 3;

struct DistributionFigures {
    // From LoadDistribution, which the page sends as the last step of its construction.
    double firstPaintMs = 0;
    double afterLoadedMs = 0;
    double pageBuildMs = 0;
    ScrollFigures scroll;
    double uploadSeconds = 0;
    int uploadsStored = 0;
    int uploadStates = 0;
    double uploadStallMs = 0;
};

// `photos` are JPEG files, at least kDistributionUploads of them.
QCoro::Task<DistributionFigures> measureDistribution(QStringList photos);

} // namespace kv::bench
