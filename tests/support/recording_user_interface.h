/*
 * Stands in for the user interface in tests: calls arriving through IUserInterface are stored in
 * public containers instead of being shown. Messages, rows, status texts, progress values and link
 * states pile up in call order, while view fields, the firmware path and the port and baud
 * selections keep just the latest value. The overrides and the copying accessors share one mutex,
 * so a test can look on while other threads still report. Reading a public member directly takes
 * no lock and needs those threads to have finished.
 */
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "link/user_interface.h"

namespace orbilux::test {

// Records every call, from any thread, for assertions.
class RecordingUserInterface : public IUserInterface {
public:
    void ShowMessage(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        messages.push_back(text);
    }
    // Returns the preset `answer` at once, so the caller never blocks on a dialog. Set `answer`
    // before a question can come from another thread, because that assignment takes no lock.
    Answer AskYesNoCancel(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        questions.push_back(text);
        return answer;
    }
    void AddListRow(LogList list, const std::string& text) override {
        std::lock_guard lock(m_mutex);
        rows[list].push_back(text);
    }
    void ClearList(LogList list) override {
        std::lock_guard lock(m_mutex);
        rows[list].clear();
    }
    void SetStatusText(ProgressSink sink, const std::string& text) override {
        std::lock_guard lock(m_mutex);
        statusTexts[sink].push_back(text);
    }
    void SetProgress(ProgressSink sink, int percent) override {
        std::lock_guard lock(m_mutex);
        progress[sink].push_back(percent);
    }
    void SetViewField(ViewField field, const std::string& text) override {
        std::lock_guard lock(m_mutex);
        fields[field] = text;
    }
    void RefreshSkyView() override {
        std::lock_guard lock(m_mutex);
        ++skyRefreshes;
    }
    void SelectPort(LinkPage page, int portNumber) override {
        std::lock_guard lock(m_mutex);
        selectedPort[page] = portNumber;
    }
    void SelectBaud(LinkPage page, int baudIndex) override {
        std::lock_guard lock(m_mutex);
        selectedBaud[page] = baudIndex;
    }
    void SetFirmwarePath(const std::string& path) override {
        std::lock_guard lock(m_mutex);
        firmwarePath = path;
    }
    void LinkStateChanged(bool connected) override {
        std::lock_guard lock(m_mutex);
        linkStates.push_back(connected);
    }
    void ShowRecordedSize(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        recordedSizes.push_back(text);
    }

    // Copies taken under the lock, for reading while other threads may still record.
    std::vector<std::string> Messages() const {
        std::lock_guard lock(m_mutex);
        return messages;
    }
    std::vector<std::string> Rows(LogList list) const {
        std::lock_guard lock(m_mutex);
        const auto it = rows.find(list);
        // Uses find because operator[] would insert, which a const map does not allow; a list that
        // got no rows reads as empty.
        return it == rows.end() ? std::vector<std::string>{} : it->second;
    }
    std::vector<std::string> RecordedSizes() const {
        std::lock_guard lock(m_mutex);
        return recordedSizes;
    }
    std::string Field(ViewField field) const {
        std::lock_guard lock(m_mutex);
        const auto it = fields.find(field);
        // A field never set and a field set to empty text look the same to the caller.
        return it == fields.end() ? std::string{} : it->second;
    }

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    Answer answer = Answer::Cancel;
    std::map<LogList, std::vector<std::string>> rows;
    std::map<ProgressSink, std::vector<std::string>> statusTexts;
    std::map<ProgressSink, std::vector<int>> progress;
    std::map<ViewField, std::string> fields;
    int skyRefreshes = 0;
    std::map<LinkPage, int> selectedPort;
    std::map<LinkPage, int> selectedBaud;
    std::string firmwarePath;
    std::vector<bool> linkStates;
    std::vector<std::string> recordedSizes;

private:
    // Mutable so the const accessors can lock it. It is not recursive: a method holding it must
    // not call another one that locks.
    mutable std::mutex m_mutex;
};

}  // namespace orbilux::test
