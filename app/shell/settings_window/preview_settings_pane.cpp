/*
 * Builds the preview pane: sliders for the thumbnails' width and height, the full-size preview
 * switch with its delay slider, and two Stage Manager switches, all bound to AppSettings through
 * changes_. The pane also follows showFullSizePreview a second time, to show the delay's row only
 * while the full-size preview is on.
 */
#include "app/shell/settings_window/preview_settings_pane.h"

#include "app/settings/settings_keys.h"
#include "app/shell/settings_window/bound_controls.h"

namespace lumora::app {

namespace key = settings_key;

PreviewSettingsPane::PreviewSettingsPane(AppSettings& settings, QWidget* parent)
    : FormPane(parent), changes_(settings) {
  FormSection* thumbnailSize = addSection(QStringLiteral("Thumbnail Size"));
  // Pixel sizes use no decimals, so the field shows a width such as 220 as "220".
  addSlider(*thumbnailSize, changes_, key::thumbnailWidth,
            {.label = QStringLiteral("Width"), .scale = {100, 400, 10}, .unit = QStringLiteral("px"), .decimals = 0},
            bind(settings, &AppSettings::thumbnailWidth, &AppSettings::setThumbnailWidth));
  addSlider(*thumbnailSize, changes_, key::thumbnailHeight,
            {.label = QStringLiteral("Height"), .scale = {80, 300, 10}, .unit = QStringLiteral("px"), .decimals = 0},
            bind(settings, &AppSettings::thumbnailHeight, &AppSettings::setThumbnailHeight));

  FormSection* fullSize = addSection(QStringLiteral("Full-Size Preview"));
  addToggle(*fullSize, changes_, key::showFullSizePreview,
            bind(settings, &AppSettings::showFullSizePreview, &AppSettings::setShowFullSizePreview),
            {.title = QStringLiteral("Show large preview on prolonged hover"),
             .hint = QStringLiteral(
                 "When enabled, hovering on a card for the configured delay shows a large centered preview of the window")});
  LabeledSlider* delay = addSlider(
      *fullSize, changes_, key::fullSizeDelay,
      {.label = QStringLiteral("Delay"), .scale = {0.2, 2.0, 0.05}, .unit = QStringLiteral("sec"), .decimals = 2},
      bind(settings, &AppSettings::fullSizeDelay, &AppSettings::setFullSizeDelay));
  // addSlider makes the row the slider's parent, so hiding the row hides the label, slider, field
  // and unit together.
  QWidget* delayRow = delay->parentWidget();
  // A second follower of the same key as the switch above. It holds settings by reference and the
  // pane by pointer, so both must outlive changes_.
  changes_.follow(key::showFullSizePreview, [this, delayRow, &settings] {
    const bool shown = settings.showFullSizePreview();
    // Acts only when the row's visibility must change: with the preview on and the row already
    // showing, isHidden() is false, equal to !shown, so it returns.
    if (delayRow->isHidden() != shown) return;
    delayRow->setVisible(shown);
    // Reports the row to the pane after each change of its visibility, since the pane's content
    // grows or shrinks by the row's height.
    contentSizeChanged(delayRow);
  });

  FormSection* stageManager = addSection(QStringLiteral("Stage Manager"));
  addToggle(*stageManager, changes_, key::showStageManagerPreviews,
            bind(settings, &AppSettings::showStageManagerPreviews, &AppSettings::setShowStageManagerPreviews),
            {.title = QStringLiteral("Show previews for Stage Manager groups"),
             .hint = QStringLiteral(
                 "When enabled, hovering over a Stage Manager group on the left edge shows the same preview panel as Dock icons. When disabled, no Accessibility queries are made for Stage Manager.")});
  // The last switch of the pane; like the others, it writes at once and is shown again when its
  // key is announced.
  addToggle(*stageManager, changes_, key::filterDistortedPreviews,
            bind(settings, &AppSettings::filterDistortedPreviews, &AppSettings::setFilterDistortedPreviews),
            {.title = QStringLiteral("Filter out distorted previews"),
             .hint = QStringLiteral(
                 "When Stage Manager is active, captured thumbnails sometimes come back blurry. Keeps the last clear capture in a small cache and reuses it until a fresh good one arrives. Uses ~3 MB extra memory per ~20 open windows.")});
}

}  // namespace lumora::app
