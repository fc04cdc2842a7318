// vipsthumbnail fed one file at a time: the worker process of a reference whose run works in
// batches (see vips_batch_reference.h). Usage: bench_vips_thumbnail_worker SIDE QUALITY
// Says "ready" once libvips has started, then reads "SOURCE<TAB>DESTINATION" lines and makes each
// thumbnail as `vipsthumbnail --size SIDExSIDE> -o DESTINATION[Q=QUALITY]` does, answering "done"
// or "failed: <reason>" on a line of its own. Ends at the end of its input.
#include <vips/vips8>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]))
        vips_error_exit(nullptr);
    if (argc != 3) {
        std::cerr << "usage: bench_vips_thumbnail_worker SIDE QUALITY\n";
        return 2;
    }
    const int side = std::atoi(argv[1]);
    const int quality = std::atoi(argv[2]);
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
                line.substr(0, tab).c_str(), side, vips::VImage::option()->set("height", side)->set("size", VIPS_SIZE_DOWN));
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
