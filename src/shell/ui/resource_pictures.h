// The pictures of the resource containers in the static folder, opened once at start-up in a
// fixed order. A picture that is not there is drawn instead, so that a program folder without
// containers still starts.
#pragma once

#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentova {

// The containers, in the order start-up opens them.
const std::vector<std::string>& ResourceContainerNames();

class TREFC;

class TResourcePictures {
public:
    TResourcePictures();
    ~TResourcePictures();
    TResourcePictures(const TResourcePictures&) = delete;
    TResourcePictures& operator=(const TResourcePictures&) = delete;

    // Opens the container of that name (".refc" in the static folder) with the resource key;
    // a container that is not there is skipped. `progress` gets its reading progress.
    void Open(const std::string& container, const std::function<void(int percent)>& progress = {});
    const std::vector<std::string>& Opened() const { return m_opened; }
    // The plain content of an entry of the opened containers (letter case ignored); empty when
    // none has it.
    std::string Entry(const std::string& name) const;
    // The picture of that name from the opened containers; null when none has it.
    QImage Picture(const std::string& name) const;
    // Frees the containers' read buffers once start-up has taken its pictures.
    void ReleaseBuffers();

private:
    std::vector<std::string> m_opened;
    std::vector<std::unique_ptr<TREFC>> m_containers;
};

// The loading animation frame for an angle: the container's "ap" + angle + ".bmp", else a
// drawn 49 x 49 arc turned by that angle.
QImage LoadingFrame(const TResourcePictures& pictures, int angle);
// A module's picture (module name + ".bmp"), else a drawn 230 x 35 button with its name.
QImage ModulePicture(const TResourcePictures& pictures, int module);
// The main menu's base picture "MAINMENU3.bmp", else a blank 739 x 200 one.
QImage MainMenuPicture(const TResourcePictures& pictures);

} // namespace zentova
