#pragma once
// Where the GUI library finds its files: an ordered list of folders (resource locations).
//
// A bare name ("Skin.png") is found by file name anywhere in a location (below it too when the
// location is recursive); a name with folders ("./English/InterfaceTags.txt") is found as the
// tail of a path below a location. Locations are searched in the order they were added, and
// inside a location the shortest, then alphabetically first, relative path wins. Names never
// reach outside the locations: absolute names and names with ".." are not found.
#include <map>
#include <string>
#include <vector>

#include <MyGUI_DataManager.h>

class GuiDataManager : public MyGUI::DataManager {
public:
    GuiDataManager();
    ~GuiDataManager() override;

    void initialise();
    void shutdown();

    void addResourceLocation(const std::string& path, bool recursive);

    MyGUI::IDataStream* getData(const std::string& name) const override;
    void freeData(MyGUI::IDataStream* data) override;
    bool isDataExist(const std::string& name) const override;
    // Bare file names, each once, of the files matching a pattern of '*' and '?' wildcards.
    const MyGUI::VectorString& getDataListNames(const std::string& pattern) const override;
    // The full path of the file, or an empty text when it is not found. Found paths are kept;
    // a name not found makes the locations be read again before it is given up.
    const std::string& getDataPath(const std::string& name) const override;

private:
    struct Location {
        std::string folder;
        bool recursive = false;
        // Paths relative to the folder with '/' separators, shortest first, then by text.
        std::vector<std::string> files;
        bool scanned = false;
    };

    void scan(Location& location) const;
    std::string resolve(const std::string& name) const;

    mutable std::vector<Location> m_locations;
    mutable std::map<std::string, std::string> m_resolved;
    mutable MyGUI::VectorString m_listNames;
};
