/*
 * Finds a card's scene node through its view and drives that node's picture, colour and tweens.
 * Each kind of motion has its own handle on the view, so a new move replaces the last move while a
 * scaling or a spin carries on beside it. On a card without a node these motions do nothing,
 * except flip, which still shows the face and runs its callback.
 */
#include "table/card_node.h"

namespace gr {

// Gives nullptr both for a card without a view and for a view of another type.
CardNodeView* cardView(const Card& card) {
    return dynamic_cast<CardNodeView*>(card.mView.get());
}

Node* cardNode(const Card& card) {
    CardNodeView* view = cardView(card);
    return view ? view->node() : nullptr;
}

std::string cardFacePicture(const Card& card, std::string_view facePrefix) {
    return std::string(facePrefix) + card.mCardStr;
}

void applyCardLook(const Card& card, std::string_view facePrefix) {
    Node* node = cardNode(card);
    if (!node) return;
    if (auto* picture = node->picture()) {
        picture->picture = card.mFaceShown ? cardFacePicture(card, facePrefix) : kCardBackPicture;
        picture->backPicture = kCardBackPicture;
    }
    // Tint channels run from 0 to 255 and node colours from 0 to 1, so 51 becomes 0.2. Without a
    // tint the node goes back to white, which clears an earlier one.
    node->setColor(card.mTintVisible ? Color{card.mTintColor.r / 255.0f, card.mTintColor.g / 255.0f,
                                             card.mTintColor.b / 255.0f, 1.0f}
                                     : Color::white());
}

void CardMotion::moveTo(Card& card, Vec2 to, double duration, std::function<void()> done, Ease ease) {
    CardNodeView* view = cardView(card);
    Node* node = view ? view->node() : nullptr;
    if (!node) return;
    // The old move is dropped without its done callback, and the new one starts from where the
    // node is now, so the card does not jump.
    view->move.kill(TweenKill::Discard);
    view->move = scheduler_.tween<Vec2>(
        node->lifetime(), node->position(), to, duration * pace_, ease, [node](Vec2 p) { node->setPosition(p); },
        std::move(done));
}

void CardMotion::place(Card& card, Vec2 to) {
    CardNodeView* view = cardView(card);
    Node* node = view ? view->node() : nullptr;
    if (!node) return;
    view->move.kill(TweenKill::Discard);
    node->setPosition(to);
}

void CardMotion::finishMove(Card& card) {
    if (CardNodeView* view = cardView(card)) view->move.kill(TweenKill::Complete);
}

void CardMotion::scaleTo(Card& card, float scale, double duration) {
    CardNodeView* view = cardView(card);
    Node* node = view ? view->node() : nullptr;
    if (!node) return;
    view->scale.kill(TweenKill::Discard);
    view->scale = scheduler_.tween<Vec2>(node->lifetime(), node->scale(), {scale, scale}, duration * pace_,
                                         Ease::Linear, [node](Vec2 s) { node->setScale(s); });
}

void CardMotion::spinTo(Card& card, float degrees, double duration) {
    CardNodeView* view = cardView(card);
    Node* node = view ? view->node() : nullptr;
    if (!node) return;
    view->spin.kill(TweenKill::Discard);
    // The rotation is set back to 0 at the end. Otherwise a second spin to -720 would start at
    // -720 and show no turning.
    view->spin = scheduler_.tween<float>(
        node->lifetime(), node->rotation(), degrees, duration * pace_, Ease::Linear,
        [node](float r) { node->setRotation(r); }, [node] { node->setRotation(0); });
}

// Two tweens in a row: the first turns the node to 90 degrees, its end callback swaps the picture
// while the card is edge-on, and the second turns it back. At pace 0.5 they take 0.1 s and 0.2 s.
void CardMotion::flip(Card& card, std::function<void()> done) {
    CardNodeView* view = cardView(card);
    Node* node = view ? view->node() : nullptr;
    if (!node) {
        card.setFaceVisible();
        if (done) done();
        return;
    }
    view->turn.kill(TweenKill::Discard);
    Card* c = &card;
    Scheduler* scheduler = &scheduler_;
    view->turn = scheduler_.tween<float>(
        node->lifetime(), 0.0f, 90.0f, kFlipUp * pace_, Ease::Linear, [node](float t) { node->setTurn(t); },
        [c, node, scheduler, down = kFlipDown * pace_, prefix = facePrefix_, done = std::move(done)] {
            c->setFaceVisible();
            applyCardLook(*c, prefix);
            CardNodeView* v = cardView(*c);
            if (!v) return;
            v->turn = scheduler->tween<float>(
                node->lifetime(), 90.0f, 0.0f, down, Ease::Linear, [node](float t) { node->setTurn(t); },
                done);
        });
}

}  // namespace gr
