// vipsthumbnail fed one file at a time: the worker process of a reference whose run works in
// batches or from one queue (see vips_batch_reference.h).
// Usage: bench_vips_thumbnail_worker WIDTH HEIGHT QUALITY   (HEIGHT 0: any height)
// Says "ready" once libvips has started, then reads "SOURCE<TAB>DESTINATION" lines and makes each
// thumbnail as `vipsthumbnail --size WIDTHxHEIGHT> -o DESTINATION[Q=QUALITY]` does ("WIDTHx>" for
// any height), answering "done" or "failed: <reason>" on a line of its own. Ends at the end of its
// input.
#include <vips/vips8>
// after vips8: it needs the declarations vips8 brings
#include <vips/vector.h>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]))
        vips_error_exit(nullptr);
    // The app's libvips settings; one thread per job comes from VIPS_CONCURRENCY=1.
    vips_cache_set_max(0);
    vips_vector_set_enabled(FALSE);
    if (argc != 4) {
        std::cerr << "usage: bench_vips_thumbnail_worker WIDTH HEIGHT QUALITY\n";
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : VIPS_MAX_COORD;
    const int quality = std::atoi(argv[3]);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::string::size_type tab = line.find('\t');
        if (tab == std::string::npos) {
            std::cout << "failed: no tab in the line" << std::endl;
            continue;
        }
        try {
            const vips::VImage thumbnail = vips::VImage::thumbnail(
                line.substr(0, tab).c_str(), width, vips::VImage::option()->set("height", height)->set("size", VIPS_SIZE_DOWN));
            thumbnail.jpegsave(line.substr(tab + 1).c_str(), vips::VImage::option()->set("Q", quality));
            std::cout << "done" << std::endl;
        } catch (const vips::VError& error) {
            std::string reason = error.what();
            vips_error_clear();
            for (char& c : reason)
                c = c == '\n' ? ' ' : c;
            std::cout << "failed: " << reason << std::endl;
        }
    }
    vips_shutdown();
    return 0;
}
