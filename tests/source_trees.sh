# shellcheck shell=bash disable=SC2154 # source_dir: the sourcing test's
# Copies of the source tree made the ways a builder gets one, for the tests
# that source this file: a checkout, a git archive of the last commit and a
# plain copy, each with the working tree's changes over it, and a repository
# of its own to make one inside. Takes source_dir, the tree's checkout.

# The working tree's files (the changes not committed too), as a tar stream.
working_tree() {
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | tar -c --null --ignore-failed-read -T - 2>/dev/null)
}

# Makes a tree at the folder given, the way named: checkout, archive or copy.
make_tree() {
    local how="$1" to="$2"
    case "$how" in
    checkout)
        git clone --quiet --shared "$source_dir" "$to"
        working_tree | tar -x -C "$to"
        ;;
    archive)
        mkdir -p "$to"
        git -C "$source_dir" archive --format=tar HEAD | tar -x -C "$to"
        working_tree | tar -x -C "$to" --exclude=cmake/source_commit.txt
        ;;
    copy)
        mkdir -p "$to"
        working_tree | tar -x -C "$to"
        ;;
    esac
}

# A repository of its own at the folder given, with a commit and a change
# not committed, for a tree to be made inside.
outer_repository() {
    local outer="$1"
    git init --quiet "$outer"
    echo "an outer file" >"$outer/outer.txt"
    git -C "$outer" add outer.txt
    git -C "$outer" -c user.name=outer -c user.email=outer@example.org commit --quiet -m outer
    echo "changed" >"$outer/outer.txt"
}
